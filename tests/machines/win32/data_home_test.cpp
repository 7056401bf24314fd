// The game's folder among the player's data on Windows (--data-home).

#include "machines/win32/data_home.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_bytes;

TEST(Win32DataHome, IsTheGamesFolderInLocalApplicationData) {
  TempFolder dir;
  // Copied into a string because the pointer from getenv may not outlive the change to the
  // variable below; the test's last line puts the value back.
  const std::string saved = std::getenv("LOCALAPPDATA") != nullptr ? std::getenv("LOCALAPPDATA") : "";
  ::_putenv_s("LOCALAPPDATA", dir.path().string().c_str());
  EXPECT_EQ(win32::game_data_folder(), dir.path().string() + "\\VIRXANEL");
  // A relative path is no setting: the system's own folder is taken.
  ::_putenv_s("LOCALAPPDATA", "relative\\place");
  const std::string known = win32::game_data_folder();
  EXPECT_NE(known.find(":\\"), std::string::npos) << known;
  // The backslash and the eight letters of the name make 9 characters.
  EXPECT_EQ(known.substr(known.size() - 9), "\\VIRXANEL");
  ::_putenv_s("LOCALAPPDATA", saved.c_str());
}

TEST(Win32DataHome, MakesTheMissingFoldersAndTellsWhatStandsInTheWay) {
  TempFolder dir;
  // Three folders are missing here, a, b and VIRXANEL, and one call has to make them all.
  const std::string deep = dir.file("a") + "\\b\\VIRXANEL";
  std::string reason;
  EXPECT_EQ(win32::make_folder(deep, reason), win32::FolderState::kReady) << reason;
  EXPECT_TRUE(fs::is_directory(deep));
  // A folder that already stands is as good as a new one, so the call can be repeated.
  EXPECT_EQ(win32::make_folder(deep, reason), win32::FolderState::kReady) << reason;

  write_bytes(dir.file("afile"), "x");
  EXPECT_EQ(win32::make_folder(dir.file("afile"), reason), win32::FolderState::kFailed);
  // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
  // reason after the colon open.
  EXPECT_EQ(reason.rfind("cannot make the folder " + dir.file("afile") + ": ", 0), 0u) << reason;
  // A file in the place of a parent folder fails too.
  EXPECT_EQ(win32::make_folder(dir.file("afile") + "\\below", reason), win32::FolderState::kFailed);
}

TEST(Win32DataHome, ALinkInThePlaceOfTheFolderIsLeftAlone) {
  TempFolder dir;
  fs::create_directory(dir.path() / "real");
  const std::string link = dir.file("VIRXANEL");
  if (::CreateSymbolicLinkW(fs::path(link).c_str(), (dir.path() / "real").c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0)
    GTEST_SKIP() << "no symbolic links here";
  // Wine 8 says it made the link and makes nothing: what a Windows
  // player's link does is not seen here.
  const DWORD made = ::GetFileAttributesW(fs::path(link).c_str());
  if (made == INVALID_FILE_ATTRIBUTES || (made & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    GTEST_SKIP() << "no link was made";
  std::string reason;
  // The link leads to a real folder, so a check that followed it would answer kReady.
  EXPECT_EQ(win32::make_folder(link, reason), win32::FolderState::kSymbolicLink);
}

}  // namespace
}  // namespace vx
