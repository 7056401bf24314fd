// The game's folder among the player's data: named as the XDG base
// directories name it, made with the folders above it, and refused where a
// symbolic link or something else stands in its place.

#include "machines/posix/data_home.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machines/posix/posix_files.h"
#include "temp_folder.h"

namespace vx::posix {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// The first of the three that is an absolute path decides: xdg is followed by /virxanel, home and
// account by /.local/share/virxanel. The value is joined as it stands, so "/data/kim/" gives a
// double slash. With no absolute path among them the name is empty.
TEST(GameDataFolder, IsNamedByXdgDataHomeElseByTheHomeFolder) {
  const struct {
    const char* xdg;
    const char* home;
    const char* account;
    std::string folder;
  } cases[] = {
      {"/data/kim", "/home/kim", "/home/acct", "/data/kim/virxanel"},
      {"/data/kim/", "/home/kim", nullptr, "/data/kim//virxanel"},
      {nullptr, "/home/kim", "/home/acct", "/home/kim/.local/share/virxanel"},
      {"", "/home/kim", nullptr, "/home/kim/.local/share/virxanel"},
      // A relative XDG_DATA_HOME is no setting, nor a relative HOME.
      {"data", "/home/kim", nullptr, "/home/kim/.local/share/virxanel"},
      {nullptr, "home/kim", "/home/acct", "/home/acct/.local/share/virxanel"},
      {nullptr, "", "/home/acct", "/home/acct/.local/share/virxanel"},
      {nullptr, nullptr, "/home/acct", "/home/acct/.local/share/virxanel"},
      {"/data/kim", nullptr, nullptr, "/data/kim/virxanel"},
      {nullptr, nullptr, nullptr, ""},
      {"data", "home", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game_data_folder(c.xdg, c.home, c.account), c.folder)
        << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-") << " " << (c.account ? c.account : "-");
  }
}

// The permission bits with set-user-ID, set-group-ID and sticky, without the file type. lstat
// reports a link itself and not its target. If it fails, the test is marked failed and the result
// is 0, since info starts zeroed.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(MakeFolder, MakesTheMissingFoldersPrivateAndLeavesThoseThereAsTheyAre) {
  TempFolder dir;
  const fs::path home = dir.path() / "home";
  // The home folder then gets its mode by chmod, which the umask does not cut. 0751 differs from
  // the 0700 expected of new folders, so a make_folder that also set the mode of folders already
  // there would be caught below.
  fs::create_directory(home);
  ::chmod(home.c_str(), 0751);
  const fs::path folder = home / ".local" / "share" / "virxanel";
  HeldFolder held;
  std::string reason;
  ASSERT_EQ(make_folder(folder.string(), held, reason), FolderState::kReady) << reason;
  EXPECT_TRUE(fs::is_directory(folder));
  for (const fs::path& made : {home / ".local", home / ".local" / "share", folder})
    EXPECT_EQ(mode_of(made), 0700u) << made;
  EXPECT_EQ(mode_of(home), 0751u);

  // There already, it is ready as it is.
  ::chmod(folder.c_str(), 0750);
  write_bytes((folder / "HIGHSCOR").string(), "kept");
  // The same held is handed in again while it still has the folder from the first call, so
  // make_folder must also take one that is in use.
  ASSERT_EQ(make_folder(folder.string(), held, reason), FolderState::kReady) << reason;
  EXPECT_EQ(mode_of(folder), 0750u);
  // The file kept is also the only name there: a second call leaves nothing of its own in the
  // folder.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"HIGHSCOR"});
}

TEST(MakeFolder, FollowsLinksAboveTheFolderButNotAtIt) {
  TempFolder dir;
  fs::create_directory(dir.path() / "real_share");
  fs::create_directory_symlink(dir.path() / "real_share", dir.path() / "share");
  HeldFolder held;
  std::string reason;
  EXPECT_EQ(make_folder((dir.path() / "share" / "virxanel").string(), held, reason), FolderState::kReady) << reason;
  // Looked for under the real name, which shows that the link above was followed and not replaced
  // by a new folder.
  EXPECT_TRUE(fs::is_directory(dir.path() / "real_share" / "virxanel"));

  // A link in the folder's own place, to a folder or to nothing, is left
  // alone, and nothing is made where it points.
  fs::create_directory(dir.path() / "elsewhere");
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "linked");
  fs::create_directory_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  for (const char* name : {"linked", "dangling"}) {
    EXPECT_EQ(make_folder((dir.path() / name).string(), held, reason), FolderState::kSymbolicLink) << name;
    // is_symlink does not follow the link, so it holds for the dangling one too and shows that
    // neither was replaced by a real folder.
    EXPECT_TRUE(fs::is_symlink(dir.path() / name)) << name;
  }
  EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
}

TEST(MakeFolder, FailsWithTheFolderAndTheReasonWhereAFileStandsInTheWay) {
  TempFolder dir;
  write_bytes(dir.file("virxanel"), "a file");
  write_bytes(dir.file("share"), "a file");
  // In the first case the file stands in the folder's own place, in the second in its parent's.
  // Both times the reason names the whole folder asked for, not the part of the path that was in
  // the way.
  const struct {
    std::string folder;
    std::string reason;
  } cases[] = {
      {dir.file("virxanel"), "cannot make the folder " + dir.file("virxanel") + ": Not a directory"},
      {dir.file("share") + "/virxanel", "cannot make the folder " + dir.file("share") + "/virxanel: Not a directory"},
  };
  for (const auto& c : cases) {
    HeldFolder held;
    std::string reason;
    EXPECT_EQ(make_folder(c.folder, held, reason), FolderState::kFailed) << c.folder;
    EXPECT_EQ(reason, c.reason);
  }
  EXPECT_EQ(testing::read_bytes(dir.file("virxanel")), "a file");
}

// The folder checked at start-up is held: a save goes there or nowhere,
// whatever takes its name during play (a link to another folder above all),
// and says so when the name leads elsewhere now.
TEST(MakeFolder, TheFolderCheckedAtStartUpIsTheOnlyOneItsFileIsSavedIn) {
  const struct {
    const char* what;
    // The lambdas below capture nothing, so they convert to this plain function pointer and get
    // each case's paths as arguments.
    void (*change)(const fs::path& folder, const fs::path& elsewhere);
    bool refused;
  } cases[] = {
      {"left as it is", [](const fs::path&, const fs::path&) {}, false},
      {"replaced by a link to another folder",
       [](const fs::path& folder, const fs::path& elsewhere) {
         // Renaming keeps the checked folder and its file alive under another name, so the end of
         // the test can look at what became of them.
         fs::rename(folder, folder.string() + ".old");
         fs::create_directory_symlink(elsewhere, folder);
       },
       true},
      {"replaced by another folder",
       [](const fs::path& folder, const fs::path&) {
         fs::rename(folder, folder.string() + ".old");
         // Now the path leads to a real folder with the right name, so neither the name nor a test
         // for links can tell it from the one checked; it has to be known as a different folder.
         fs::create_directory(folder);
       },
       true},
      {"removed", [](const fs::path& folder, const fs::path&) { fs::rename(folder, folder.string() + ".old"); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path folder = dir.path() / "virxanel";
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const std::string path = (folder / "HIGHSCOR").string();
    // The file functions below get only the path, never this object. It is made anew for each
    // case, and being declared after dir it is destroyed before the temporary folder is.
    HeldFolder held;
    std::string reason;
    ASSERT_EQ(make_folder(folder.string(), held, reason), FolderState::kReady) << reason;
    // Saved while the folder is still in place: this is the content that a refused save must leave
    // as it was.
    ASSERT_TRUE(replace_file(path, "1,\"OLD\"\r\n", reason)) << reason;

    c.change(folder, elsewhere);
    // Emptied so that the text compared below can only come from the save after the change.
    reason.clear();
    const bool replaced = replace_file(path, "2,\"NEW\"\r\n", reason);
    std::string update_reason;
    // The update ignores what was stored and always offers new bytes, so a refusal comes from the
    // folder and not from an update with nothing to write.
    const bool updated = update_file(
        path, [](const StoredFile&) { return std::optional<std::string>("3,\"NEWER\"\r\n"); }, update_reason);
    // Read after both saves: where nothing was changed it finds the update's "NEWER", which has
    // replaced "NEW".
    const StoredFile read = read_file(path);
    if (c.refused) {
      EXPECT_FALSE(replaced);
      EXPECT_EQ(reason, kFolderChanged);
      EXPECT_FALSE(updated);
      EXPECT_EQ(update_reason, kFolderChanged);
      EXPECT_EQ(read.status, StoredFile::Status::kFailed);
      EXPECT_EQ(read.reason, kFolderChanged);
      // Each refused case has moved the checked folder to ".old". Saving there through the held
      // folder would be wrong as well, so the first content must still be in it.
      EXPECT_EQ(read_bytes(folder.string() + ".old/HIGHSCOR"), "1,\"OLD\"\r\n");
    } else {
      EXPECT_TRUE(replaced) << reason;
      EXPECT_TRUE(updated) << update_reason;
      EXPECT_EQ(read.bytes, "3,\"NEWER\"\r\n");
    }
    // Only the link case points at this folder; in the others it is empty in any event, so the
    // check can stand for all of them.
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "a file was written where the link points";
  }
}

}  // namespace
}  // namespace vx::posix
