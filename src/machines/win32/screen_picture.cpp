/*
 * Encodes the frame in memory, writes it to a temporary file and renames that to the first free
 * numbered name. A frame that cannot be encoded therefore leaves nothing on disk. The numbered
 * name is taken only after both the write and the close succeed, and the temporary file is deleted
 * when no name was taken.
 */
#include "machines/win32/screen_picture.h"

#include <windows.h>

#include <cstdio>

#include "console/render/renderer.h"
#include "machines/export/picture.h"
#include "machines/export/png_encoder.h"
#include "machines/win32/png_writer.h"
#include "machines/win32/wide_text.h"

namespace vx::win32 {

std::string save_screen_picture(std::span<const std::uint8_t> rgba, const std::string& folder) {
  constexpr int kMostPictures = 9999;
  std::string png;
  try {
    png = exporter::encode_png(exporter::picture_of(rgba, render::kFrameWidth, render::kFrameHeight), png_of_indices);
  } catch (const std::exception&) {
    return "";
  }
  const std::string where = folder.empty() ? "" : folder + "\\";
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  // CREATE_NEW fails on a name already there, so a leftover moves the loop to the next suffix;
  // other errors end the save.
  for (int attempt = 0; attempt < 10 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = wide(where + ".virxanel-picture." + std::to_string(::GetCurrentProcessId()) + "." + std::to_string(attempt));
    file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return "";
  }
  if (file == INVALID_HANDLE_VALUE) return "";
  DWORD written = 0;
  const bool whole = ::WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) != 0 &&
                     written == png.size();
  // Closed before the move: the handle shares nothing, so an open one would block the rename.
  const bool closed = ::CloseHandle(file) != 0;
  std::string saved;
  if (whole && closed) {
    for (int n = 1; n <= kMostPictures; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "virxanel-%04d.png", n);
      // Without MOVEFILE_REPLACE_EXISTING a move never replaces a file.
      if (::MoveFileExW(temp.c_str(), wide(where + name).c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
        saved = name;
        break;
      }
      const DWORD why = ::GetLastError();
      if (why != ERROR_ALREADY_EXISTS && why != ERROR_FILE_EXISTS) break;
    }
  }
  if (saved.empty()) ::DeleteFileW(temp.c_str());
  return saved;
}

}  // namespace vx::win32
