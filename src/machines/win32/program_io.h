#pragma once
// What the program's entry needs of Windows beyond the machines: its
// arguments in UTF-8, and its texts written to standard output and error
// whatever they are (a console, a file, a pipe).

#include <string>
#include <string_view>
#include <vector>

namespace vx::win32 {

// The arguments as UTF-8, the first one the program's name alone (its base
// name, less ".exe"), as parse_command_line names the program.
std::vector<std::string> utf8_arguments(int argc, wchar_t** argv);

// Writes `text` (UTF-8) whole: to a console as its characters, elsewhere as
// its bytes.
void write_output(std::string_view text);
void write_error(std::string_view text);

// Whether standard error is a console, where a line rewritten in place
// (the export's progress) is seen.
bool error_is_console();

}  // namespace vx::win32
