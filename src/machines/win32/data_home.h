#pragma once
// The game's own folder among the player's data on Windows (--data-home),
// so that a game started from the Start menu keeps its scores in one place
// whatever folder the shortcut starts it in.

#include <string>

namespace vx::win32 {

// <local application data>\VIRXANEL: LOCALAPPDATA when it is an absolute
// path, else the system's own folder for it. "" when none is known.
std::string game_data_folder();

enum class FolderState {
  kReady,         // the folder is there, made now or before
  kSymbolicLink,  // a link (a reparse point) stands at its name: left alone
  kFailed,        // it cannot be made, or something else stands there
};

// Makes `folder` when it is missing, with every folder above it that is
// missing too (those that are there are left as they are). A link at
// `folder` itself is neither followed nor replaced. For kFailed, `reason`
// names the folder and says why in one line.
FolderState make_folder(const std::string& folder, std::string& reason);

}  // namespace vx::win32
