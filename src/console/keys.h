#pragma once
// Key strings as poll_key returns them.

#include <string>

namespace vx::keys {

inline const std::string kUp("\0H", 2);
inline const std::string kLeft("\0K", 2);
inline const std::string kRight("\0M", 2);
inline const std::string kDown("\0P", 2);
inline const std::string kEnter = "\r";
inline const std::string kBackspace = "\b";
inline const std::string kEscape = "\x1b";
inline const std::string kSpace = " ";

// The extended key for a scan code.
inline std::string extended(char scan_code) { return std::string{'\0', scan_code}; }

}  // namespace vx::keys
