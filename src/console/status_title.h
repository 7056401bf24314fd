#pragma once
// The title a window or a terminal shows for the program: its name and,
// after it, the status line told through the seam (Machine::show_status).

#include <string>
#include <string_view>

namespace vx {

// "VIRXANEL", or "VIRXANEL: " and the status, in printable ASCII alone: a
// title never carries a control character (which a terminal would obey) or
// bytes that a terminal in another encoding would show as others.
inline std::string status_title(std::string_view status) {
  std::string title = "VIRXANEL";
  if (status.empty()) return title;
  title += ": ";
  for (const char c : status)
    if (c >= 0x20 && c < 0x7F) title += c;
  return title;
}

}  // namespace vx
