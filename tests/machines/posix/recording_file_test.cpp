// The files of --record and --replay on a real file system: a recording is
// read within bounds whatever stands at its path, and recording touches
// nothing at its path until the game has started.

#include "machines/posix/recording_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

const std::string kHeader = "VIRXANEL recording 1\n";

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// --- reading ---

TEST(ReadRecording, RefusesWhatNoRecordingIsWithOneLineNamingTheFile) {
  TempFolder dir;
  fs::create_directory(dir.path() / "adir");
  // Far larger than any recording, and sparse: refused without reading it.
  {
    const int fd = ::open(dir.file("huge.vxr").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 200 * 1024 * 1024), 0);
    ::close(fd);
  }
  write_bytes(dir.file("just_over.vxr"), std::string(kMaxRecordingBytes + 1, 'k'));
  const struct {
    std::string path;
    std::string says;
  } cases[] = {
      {dir.file("nothing.vxr"), "cannot read " + dir.file("nothing.vxr") + ": No such file or directory"},
      {dir.file("adir"), "cannot read " + dir.file("adir") + ": Is a directory"},
      {dir.file("huge.vxr"), "cannot read " + dir.file("huge.vxr") + ": larger than 4 MiB"},
      {dir.file("just_over.vxr"), "cannot read " + dir.file("just_over.vxr") + ": larger than 4 MiB"},
      {"/dev/zero", "cannot read /dev/zero: larger than 4 MiB"},
  };
  for (const auto& c : cases) {
    std::string text = "left over";
    std::string error;
    EXPECT_FALSE(posix::read_recording(c.path, text, error)) << c.path;
    EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_TRUE(text.empty());
  }
}

TEST(ReadRecording, ReadsAFileOrAPipeThatEnds) {
  TempFolder dir;
  const std::string recording = kHeader + "seed 1\n";
  write_bytes(dir.file("game.vxr"), recording);
  std::string text, error;
  ASSERT_TRUE(posix::read_recording(dir.file("game.vxr"), text, error)) << error;
  EXPECT_EQ(text, recording);

  // A pipe that sends a recording and ends, as `--replay <(zcat game.gz)`.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(fds[1], recording.data(), recording.size()), static_cast<ssize_t>(recording.size()));
    ::close(fds[1]);
  });
  ASSERT_TRUE(posix::read_recording("/dev/fd/" + std::to_string(fds[0]), text, error)) << error;
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(text, recording);
}

TEST(ReadRecording, APipeThatNeverEndsIsRefusedInTime) {
  TempFolder dir;
  const std::string fifo = dir.file("endless");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A writer that holds the pipe open and sends a little now and then.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    for (;;) {
      if (::write(fd, "k", 1) != 1) ::_exit(0);
      ::usleep(100'000);
    }
  }
  std::string text, error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(posix::read_recording(fifo, text, error));
  const auto took = std::chrono::steady_clock::now() - start;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(error, "cannot read " + fifo + ": it did not end within 2 seconds");
  EXPECT_LT(took, std::chrono::seconds(10)) << "it waited for ever";
}

// --- writing ---

TEST(RecordingFile, NothingAtThePathChangesUntilTheGameHasStarted) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over an old recording" : "a new file");
    TempFolder dir;
    const std::string path = dir.file("game.vxr");
    const std::string old = kHeader + "seed 9\nend\n";
    if (existed) write_bytes(path, old);
    {
      // The game never starts (no terminal): the path is as it was.
      posix::RecordingFile file;
      std::string error;
      ASSERT_TRUE(file.open(path, dir.file("HIGHSCOR"), error)) << error;
      file.write(kHeader);
      EXPECT_EQ(fs::exists(path), existed);
      if (existed) {
        EXPECT_EQ(read_bytes(path), old);
      }
    }
    EXPECT_EQ(names_in(dir.path()), existed ? std::vector<std::string>{"game.vxr"} : std::vector<std::string>{})
        << "the new file was left behind";
    if (existed) {
      EXPECT_EQ(read_bytes(path), old);
    }

    // It starts: the records replace what was there, and go on at once.
    posix::RecordingFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, dir.file("HIGHSCOR"), error)) << error;
    file.write(kHeader);
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(read_bytes(path), kHeader);
    file.write("seed 3\n");
    EXPECT_EQ(read_bytes(path), kHeader + "seed 3\n") << "each record goes out as it is given";
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"game.vxr"});
    EXPECT_EQ(file.failure(), "");
  }
}

TEST(RecordingFile, RefusesPathsItMustNotWriteOverAndTouchesNothing) {
  TempFolder dir;
  const std::string scores = "0,\"_______\"\r\n";
  write_bytes(dir.file("HIGHSCOR"), scores);
  fs::create_directory(dir.path() / "adir");
  write_bytes(dir.file("kept.vxr"), "mine");
  ::chmod(dir.file("kept.vxr").c_str(), 0444);
  fs::create_symlink(dir.file("HIGHSCOR"), dir.path() / "scores_link");
  fs::create_symlink(dir.file("gone"), dir.path() / "dangling");
  fs::create_directory(dir.path() / "fresh");
  const std::string fresh_scores = dir.file("fresh/HIGHSCOR");  // not made yet
  const struct {
    std::string path;
    std::string says;
    std::string keep = "";  // the high-score file, when not the one in dir
  } cases[] = {
      {dir.file("HIGHSCOR"), "cannot write " + dir.file("HIGHSCOR") + ": it is the high-score file"},
      {dir.file("scores_link"), "cannot write " + dir.file("scores_link") + ": it is the high-score file"},
      {dir.file("adir"), "cannot write " + dir.file("adir") + ": Is a directory"},
      {dir.file("kept.vxr"), "cannot write " + dir.file("kept.vxr") + ": Permission denied"},
      {dir.file("dangling"), "cannot write " + dir.file("dangling") + ": No such file or directory"},
      {dir.file("nofolder/game.vxr"), "cannot write " + dir.file("nofolder/game.vxr") + ": No such file or directory"},
      // The high-score file before the game has made it, however it is named.
      {fresh_scores, "cannot write " + fresh_scores + ": it is the high-score file", fresh_scores},
      {dir.file("adir/../fresh/HIGHSCOR"),
       "cannot write " + dir.file("adir/../fresh/HIGHSCOR") + ": it is the high-score file", fresh_scores},
  };
  const std::vector<std::string> before = names_in(dir.path());
  for (const auto& c : cases) {
    posix::RecordingFile file;
    std::string error;
    EXPECT_FALSE(file.open(c.path, c.keep.empty() ? dir.file("HIGHSCOR") : c.keep, error)) << c.path;
    EXPECT_EQ(error, c.says);
  }
  EXPECT_EQ(names_in(dir.path()), before);
  EXPECT_TRUE(fs::is_empty(dir.path() / "fresh"));
  EXPECT_EQ(read_bytes(dir.file("HIGHSCOR")), scores);
  EXPECT_EQ(read_bytes(dir.file("kept.vxr")), "mine");
}

TEST(RecordingFile, ALinkIsFollowedToTheRecordingItNames) {
  TempFolder dir;
  fs::create_directory(dir.path() / "games");
  write_bytes(dir.file("games/last.vxr"), "old");
  fs::create_symlink(dir.file("games/last.vxr"), dir.path() / "last");
  posix::RecordingFile file;
  std::string error;
  ASSERT_TRUE(file.open(dir.file("last"), dir.file("HIGHSCOR"), error)) << error;
  file.write(kHeader);
  ASSERT_TRUE(file.commit(error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "last"));
  EXPECT_EQ(read_bytes(dir.file("games/last.vxr")), kHeader);
}

TEST(RecordingFile, AWriteThatFailsIsToldAndStopsTheRecording) {
  {
    // A device that takes nothing: told at the first record, before any game.
    posix::RecordingFile file;
    std::string error;
    ASSERT_TRUE(file.open("/dev/full", "HIGHSCOR", error)) << error;
    file.write(kHeader);
    EXPECT_EQ(file.failure(), "cannot write /dev/full: No space left on device");
  }
  // A disk that fills during the game: a file size limit stands in for it.
  TempFolder dir;
  const std::string path = dir.file("game.vxr");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    posix::RecordingFile file;
    std::string error;
    if (!file.open(path, dir.file("HIGHSCOR"), error)) ::_exit(2);
    file.write(kHeader);
    if (!file.commit(error)) ::_exit(3);
    for (int i = 0; i < 20; ++i) file.write("key 10 0 1000 0d\n");
    ::_exit(file.failure() == "cannot write " + path + ": File too large" ? 0 : 4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string kept = read_bytes(path);
  EXPECT_LE(kept.size(), 100u);
  EXPECT_EQ(kept.rfind(kHeader, 0), 0u) << "what was written before stays";
}

}  // namespace
}  // namespace vx
