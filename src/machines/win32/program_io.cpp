/*
 * Converts the program's arguments to UTF-8 and writes its texts to the standard handles, asking
 * of each handle at every call whether it is a console.
 */
#include "machines/win32/program_io.h"

#include <windows.h>

#include "machines/win32/wide_text.h"

namespace vx::win32 {

namespace {

void write_to(DWORD which, std::string_view text) {
  HANDLE out = ::GetStdHandle(which);
  // A program started without a console may have no such handle; the text is then dropped
  // silently.
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  // This call succeeds only on a console, so it serves as the test for one.
  if (::GetConsoleMode(out, &mode) != 0) {
    const std::wstring characters = wide(text);
    DWORD written = 0;
    ::WriteConsoleW(out, characters.data(), static_cast<DWORD>(characters.size()), &written, nullptr);
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    // A write of no bytes ends the loop too, which would otherwise never finish.
    if (::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) == 0 || written == 0) return;
    text.remove_prefix(written);
  }
}

}  // namespace

std::vector<std::string> utf8_arguments(int argc, wchar_t** argv) {
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i) out.push_back(narrow(argv[i]));
  if (out.empty()) out.emplace_back("virxanel");
  std::string& name = out.front();
  if (const std::size_t at = name.find_last_of("/\\:"); at != std::string::npos) name.erase(0, at + 1);
  // "C:\games\Virxanel.EXE" has become "Virxanel.EXE" and now loses its ending, whatever its case;
  // a name of ".exe" alone is kept.
  if (name.size() > 4 && ::CompareStringOrdinal(wide(name.substr(name.size() - 4)).c_str(), -1, L".exe", -1, TRUE) ==
                             CSTR_EQUAL)
    name.resize(name.size() - 4);
  if (name.empty()) name = "virxanel";
  return out;
}

void write_output(std::string_view text) { write_to(STD_OUTPUT_HANDLE, text); }
void write_error(std::string_view text) { write_to(STD_ERROR_HANDLE, text); }

bool error_is_console() {
  HANDLE out = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return out != nullptr && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(out, &mode) != 0;
}

}  // namespace vx::win32
