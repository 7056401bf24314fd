// The files of --record and --replay on Windows (under wine here): a
// recording is read within bounds, and recording touches nothing at its
// path until the game has started.

#include "machines/win32/recording_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

const std::string kHeader = "VIRXANEL recording 1\n";

TEST(Win32ReadRecording, RefusesWhatNoRecordingIsWithOneLineNamingTheFile) {
  TempFolder dir;
  fs::create_directory(dir.path() / "adir");
  // One byte past the limit, the smallest size that has to be refused.
  write_bytes(dir.file("just_over.vxr"), std::string(kMaxRecordingBytes + 1, 'k'));
  // starts holds only the beginning of the message; what follows the colon for a missing file is
  // left open.
  const struct {
    std::string path;
    std::string starts;
  } cases[] = {
      {dir.file("nothing.vxr"), "cannot read " + dir.file("nothing.vxr") + ": "},
      {dir.file("adir"), "cannot read " + dir.file("adir") + ": Is a directory"},
      {dir.file("just_over.vxr"), "cannot read " + dir.file("just_over.vxr") + ": larger than 4 MiB"},
  };
  for (const auto& c : cases) {
    std::string text, error;
    EXPECT_FALSE(win32::read_recording(c.path, text, error)) << c.path;
    EXPECT_EQ(error.substr(0, c.starts.size()), c.starts) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  std::string text, error;
  // After the refusals, a good file has to come back byte for byte, its newline characters
  // unchanged.
  write_bytes(dir.file("ok.vxr"), kHeader + "seed 7\n");
  EXPECT_TRUE(win32::read_recording(dir.file("ok.vxr"), text, error)) << error;
  EXPECT_EQ(text, kHeader + "seed 7\n");
}

TEST(Win32RecordingFile, TouchesNothingUntilTheGameHasStartedThenTakesThePlace) {
  TempFolder dir;
  const std::string path = dir.file("game.vxr");
  write_bytes(path, "old recording");
  {
    // The block ends the life of file, so that the folder is listed only after the destructor has
    // run.
    win32::RecordingFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, dir.file("HIGHSCOR"), error)) << error;
    file.write(kHeader);
    // The header written so far must not show at the path; commit puts it there.
    EXPECT_EQ(read_bytes(path), "old recording");
    ASSERT_TRUE(file.commit(error)) << error;
    file.write("seed 1\n");
    // Read while file is still open: what was written before commit and after it stands there in
    // order, without waiting for the destructor.
    EXPECT_EQ(read_bytes(path), kHeader + "seed 1\n");
  }
  // One name means that no working file is left over, and that nothing was made at the high-score
  // path given to open.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"game.vxr"});
  {
    // Never started: the new file goes, the old one stays.
    win32::RecordingFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, dir.file("HIGHSCOR"), error)) << error;
    file.write("VIRXANEL recording 1\nseed 2\n");
  }
  EXPECT_EQ(read_bytes(path), kHeader + "seed 1\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"game.vxr"});
}

TEST(Win32RecordingFile, RefusesTheHighScoreFileAFolderAndAReadOnlyFile) {
  TempFolder dir;
  fs::create_directory(dir.path() / "adir");
  write_bytes(dir.file("HIGHSCOR"), "scores");
  write_bytes(dir.file("kept.vxr"), "kept");
  ::SetFileAttributesW(fs::path(dir.file("kept.vxr")).c_str(), FILE_ATTRIBUTE_READONLY);
  // path is where the recording is to go, keep the high-score file passed with it, and says the
  // reason after the colon. Neither new nor NEW exists, so that case has to be told by the names
  // alone.
  const struct {
    std::string path;
    std::string keep;
    std::string says;
  } cases[] = {
      {dir.file("HIGHSCOR"), dir.file("HIGHSCOR"), "it is the high-score file"},
      // Windows' names are the same whatever the case of their letters.
      {dir.file("highscor"), dir.file("HIGHSCOR"), "it is the high-score file"},
      {dir.file("new"), dir.file("NEW"), "it is the high-score file"},
      {dir.file("adir"), dir.file("HIGHSCOR"), "Is a directory"},
      {dir.file("kept.vxr"), dir.file("HIGHSCOR"), "the file is read-only"},
  };
  for (const auto& c : cases) {
    win32::RecordingFile file;
    std::string error;
    EXPECT_FALSE(file.open(c.path, c.keep, error)) << c.path;
    EXPECT_EQ(error, "cannot write " + c.path + ": " + c.says);
  }
  // A refused open must leave the contents of both files as they were.
  EXPECT_EQ(read_bytes(dir.file("HIGHSCOR")), "scores");
  EXPECT_EQ(read_bytes(dir.file("kept.vxr")), "kept");
  ::SetFileAttributesW(fs::path(dir.file("kept.vxr")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace vx
