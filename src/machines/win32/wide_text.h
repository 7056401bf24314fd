#pragma once
// Windows names files and takes its command line in UTF-16; the game keeps
// every text in UTF-8. The conversions between them, and the system's text
// for an error code, on one line.

#include <string>
#include <string_view>

namespace vx::win32 {

// UTF-8 to UTF-16 and back; a malformed sequence becomes U+FFFD.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's message for an error code (GetLastError's), on one line,
// without the full stop Windows ends it with.
std::string error_text(unsigned long code);

}  // namespace vx::win32
