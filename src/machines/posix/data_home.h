#pragma once
// The game's own folder among the player's data (--data-home), as the XDG
// base directories name it, so that a game started from the desktop's menu
// keeps its scores in one place whatever folder the launcher starts it in.

#include <string>

#include "machines/posix/folder.h"

namespace vx::posix {

// <data home>/virxanel. The data home is XDG_DATA_HOME when that is an
// absolute path (a relative one is no setting at all), else
// <home>/.local/share, the home being HOME when that is an absolute path,
// else `account_home`, the home folder of the player's account (null or
// empty: none). "" when no home is known.
std::string game_data_folder(const char* xdg_data_home, const char* home, const char* account_home);

// The same from the environment and the account database.
std::string game_data_folder();

enum class FolderState {
  kReady,         // the folder is there, made now or before
  kSymbolicLink,  // a symbolic link stands at its name: it is left alone
  kFailed,        // it cannot be made, or something else stands there
};

// Makes `folder` when it is missing, with every folder above it that is
// missing too, each with mode 0700 (those that are there are left as they
// are), and, ready, opens it into `held`: for the rest of the run its files
// are read and saved in the folder found now, and only while its name
// still leads there (folder.h). A symbolic link at `folder` itself, even
// one to a folder, is neither followed nor replaced, as one at the
// high-score file's name is not: nothing is read or written through it.
// For kFailed, `reason` names the folder and says why in one line.
FolderState make_folder(const std::string& folder, HeldFolder& held, std::string& reason);

}  // namespace vx::posix
