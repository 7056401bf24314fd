/*
 * Works out where the game's data belongs and makes that folder ready for use. The choice of path
 * is a pure function of three strings, which the overload without arguments fills from the
 * environment and the account database. Making the folder goes from a check for a link, through
 * creating the missing levels, to opening it into the caller's holder.
 */
#include "machines/posix/data_home.h"

#include "machines/posix/descriptor.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::posix {

namespace {

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string cannot_make(const std::string& folder, int error) {
  return "cannot make the folder " + folder + ": " + error_text(error);
}

}  // namespace

std::string game_data_folder(const char* xdg_data_home, const char* home, const char* account_home) {
  if (absolute(xdg_data_home)) return std::string(xdg_data_home) + "/virxanel";
  const char* base = absolute(home) ? home : absolute(account_home) ? account_home : nullptr;
  if (base == nullptr) return "";
  return std::string(base) + "/.local/share/virxanel";
}

std::string game_data_folder() {
  // A copy, because the entry's strings lie in the local buffer.
  std::string account;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The call also returns 0 when the user has no entry; only a null result tells that.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    account = found->pw_dir;
  // An account left empty is not an absolute path, so it counts as no home.
  return game_data_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), account.c_str());
}

FolderState make_folder(const std::string& folder, HeldFolder& held, std::string& reason) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return FolderState::kSymbolicLink;
  // Every folder from the top down; one that is there (through a link
  // above the game's own folder too) is left as it is.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    // For "/a/b" the parts are "/a" and then "/a/b": with no slash left, the substring is the
    // whole path, so the folder itself comes last.
    const std::string part = folder.substr(0, slash);
    // EEXIST is let through because another process may make the folder between the two calls; if
    // something else stands there, a later step fails.
    if (!part.empty() && !(::stat(part.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) &&
        ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      reason = cannot_make(part, errno);
      return FolderState::kFailed;
    }
    if (slash == std::string::npos) break;
  }
  // Opened without following a link: what is held is what was checked.
  int error = 0;
  if (held.open(folder, error)) return FolderState::kReady;
  // A link put there after the first check still gets the same answer as one found by it.
  if (error == ELOOP) return FolderState::kSymbolicLink;
  reason = cannot_make(folder, error);
  return FolderState::kFailed;
}

}  // namespace vx::posix
