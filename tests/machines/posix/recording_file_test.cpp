// The files of --record and --replay on a real file system: a recording is
// read within bounds whatever stands at its path, and recording touches
// nothing at its path until the game has started.

#include "machines/posix/recording_file.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "processes.h"
#include "temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

const std::string kHeader = "VIRXANEL recording 1\n";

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

// The terminal the game is drawn on would draw over the recording: it is
// refused by any name that leads to it. Another terminal, or a device that
// is none, is written as it is.
TEST(RecordingFile, TheTerminalTheGameIsShownOnIsRefused) {
  int screen = -1, other = -1, screen_side = -1, other_side = -1;
  ASSERT_EQ(::openpty(&screen_side, &screen, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(::openpty(&other_side, &other, nullptr, nullptr, nullptr), 0);
  const std::string screen_name = ::ttyname(screen);
  const std::string other_name = ::ttyname(other);
  const struct {
    std::string path;
    bool refused;
  } cases[] = {
      {screen_name, true},
      {"/dev/fd/" + std::to_string(screen), true},
      {other_name, false},
      {"/dev/null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    posix::RecordingFile file;
    std::string error;
    EXPECT_EQ(file.open(c.path, "HIGHSCOR", error, screen), !c.refused) << error;
    EXPECT_EQ(error, c.refused ? "cannot write " + c.path + ": it is the terminal the game is shown on" : "");
  }
  // With no terminal to be shown on (a window), the same terminal is one
  // like any other.
  posix::RecordingFile file;
  std::string error;
  EXPECT_TRUE(file.open(screen_name, "HIGHSCOR", error, -1)) << error;

  // /dev/tty is the terminal of the session: refused where the game is shown
  // on that one.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setsid() < 0 || ::ioctl(screen, TIOCSCTTY, 0) != 0) ::_exit(2);
    posix::RecordingFile tty;
    std::string why;
    const bool refused = !tty.open("/dev/tty", "HIGHSCOR", why, screen) &&
                         why == "cannot write /dev/tty: it is the terminal the game is shown on";
    posix::RecordingFile elsewhere;
    const bool other_taken = elsewhere.open("/dev/tty", "HIGHSCOR", why, other);
    ::_exit(refused && other_taken ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  for (int fd : {screen, other, screen_side, other_side}) ::close(fd);
}

// What runs of --record or --export that were killed half way left beside
// their file, and files that only look like it. Opening a recording in the
// folder removes the first kind: our own name pattern for any file's name,
// a regular file of the player's, made by a process that no longer runs.
// Anything else stays, above all a recording going on right now.
TEST(RecordingFile, OpeningRemovesTheLeftoversOfKilledRunsOnly) {
  TempFolder dir;
  const testing::RunningProcess running;
  const std::string gone = std::to_string(testing::ended_process());
  const std::string alive = std::to_string(running.pid());
  const std::string mine = std::to_string(::getpid());
  const std::vector<std::string> removed = {
      ".t.gif." + gone + ".0.recording",
      ".game.vxr." + gone + ".12.recording",
      "..hidden." + gone + ".1.recording",
  };
  std::vector<std::string> kept = {
      ".t.gif." + alive + ".0.recording",   // an export going on now
      ".t.gif." + mine + ".3.recording",    // this very process
      ".t.gif." + gone + ".recording",      // not our pattern
      ".t.gif." + gone + ".0.recording.x",
      ".t.gif.0" + gone + ".0.recording",
      "t.gif." + gone + ".0.recording",
      "." + gone + ".0.recording",
      ".HIGHSCOR." + gone + ".0.new",       // a save's, which the save removes
  };
  for (const std::string& name : removed) write_bytes(dir.file(name), "VIRXANEL recording 1\n");
  for (const std::string& name : kept) write_bytes(dir.file(name), "VIRXANEL recording 1\n");
  // Our pattern, but a folder, a link, and (as root) another user's file.
  fs::create_directory(dir.file(".a.vxr." + gone + ".0.recording"));
  write_bytes(dir.file("target"), "T");
  fs::create_symlink(dir.file("target"), dir.file(".b.vxr." + gone + ".0.recording"));
  kept.push_back(".c.vxr." + gone + ".0.recording");
  write_bytes(dir.file(kept.back()), "theirs");
  if (::geteuid() == 0) ASSERT_EQ(::chown(dir.file(kept.back()).c_str(), 65534, 65534), 0);
  else kept.pop_back();

  posix::RecordingFile file;
  std::string error;
  EXPECT_TRUE(file.open(dir.file("new.vxr"), dir.file("HIGHSCOR"), error)) << error;
  for (const std::string& name : removed) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir.file(name))) << name;
  EXPECT_TRUE(fs::is_directory(dir.file(".a.vxr." + gone + ".0.recording")));
  EXPECT_TRUE(fs::is_symlink(dir.file(".b.vxr." + gone + ".0.recording")));
  EXPECT_EQ(read_bytes(dir.file("target")), "T");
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
