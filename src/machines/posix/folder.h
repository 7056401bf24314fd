#pragma once
// The folder that a file of the game lives in, worked in through one
// descriptor of it: every step of a reading or a save (looking at the file,
// opening it, making the new file, renaming it over the old one, listing
// leftovers) is taken relative to that descriptor, so that all of them
// happen in the one folder looked at first, whatever is renamed, removed or
// linked in its place meanwhile.
//
// The game's own folder among the player's data (--data-home) is opened
// once, at start-up, where it was checked (HeldFolder): the files in it are
// only ever read and saved in that folder, and each use first makes sure
// that its name still leads there.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace vx::posix {

class Folder {
 public:
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  // Opens the folder that `path` lies in (the current folder for a name
  // alone) and takes the file's name in it. False with `reason` when it
  // cannot: the system's text, with `error` its number (ENOENT: no such
  // folder), or, for a held folder whose name leads elsewhere now, a reason
  // of its own with `error` 0.
  bool open_for(const std::string& path, std::string& reason, int& error);

  // The descriptor the steps are taken relative to, and the file's name.
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Whether the folder could be opened for reading: then it can be listed,
  // flushed and locked. (A folder the player may search but not read is
  // only worked in.)
  bool readable() const { return readable_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
  bool readable_ = false;
  std::string name_;
};

// A folder opened once and held for as long as this lives: from then on
// Folder::open_for takes every path in it (the folder's name as given,
// then a slash and the file's name) to the folder opened here, once its
// name is found to still lead to it.
class HeldFolder {
 public:
  HeldFolder() = default;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();

  // Opens the folder at `path`, which must be a folder and not a symbolic
  // link (that is never followed). False with `error` (ELOOP: a link
  // stands there) when it cannot.
  bool open(const std::string& path, int& error);

 private:
  friend class Folder;
  int fd_ = -1;
  bool readable_ = false;
  std::string path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// What a save of a held folder's file is told when the folder's name no
// longer leads to the folder opened at start-up.
inline constexpr const char* kFolderChanged = "its folder is no longer the one the game started with";

// The name of a new file that a run of this process writes beside the file
// `base` before renaming it over it: a dot, `base`, the process id, a
// counter and `suffix` (".new", ".recording").
std::string leftover_name(std::string_view base, pid_t pid, unsigned counter, std::string_view suffix);

// Removes from `folder` what runs killed half way left in it: the entries
// named as leftover_name names them, for `base` (empty: any name) and
// `suffix`, that are regular files of the player's and whose process no
// longer runs. A file that a run going on now writes, this process's own
// included, stays.
void remove_leftovers(const Folder& folder, std::string_view base, std::string_view suffix);

}  // namespace vx::posix
