// The saver that test_save_kill.py kills at random instants: it saves
// high-score tables through the machines' own file code, as the game saves
// (an update: the file read and replaced under its folder's lock), one
// after another,
// and says on stdout when each save begins and ends; afterwards it reads the
// file as a start-up would and tells whether it holds exactly the table
// before the kill or exactly the one being saved.
//
//   save_kill_tool init FILE N         save table N once
//   save_kill_tool save FILE FIRST     save table FIRST, FIRST+1, ... until killed
//   save_kill_tool check FILE FIRST    read FILE as the start-up does, then print
//                                      "old N", "new N" or "neither" (status 1) for
//                                      what it holds, given the saver's lines on stdin
// Table N is ten records whose names are a length that depends on N, from
// one byte to a few thousand, so that the file grows and shrinks from one
// save to the next and most saves take several pages.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "machines/win32/win32_files.h"
namespace disk = vx::win32;
#else
#include "machines/posix/posix_files.h"
namespace disk = vx::posix;
#endif

namespace {

std::string table(long n) {
  const std::size_t length = static_cast<std::size_t>((n * 7919) % 5000) + 1;
  std::string bytes;
  for (int r = 1; r <= 10; ++r)
    bytes += std::to_string(100000 - r) + ",\"" + std::string(length, static_cast<char>('A' + (n + r) % 26)) + "\"\r\n";
  return bytes;
}

// One line straight to stdout, in one write.
void say(const std::string& line) {
  const std::string text = line + "\n";
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) std::exit(2);
}

std::string on_disk(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "(cannot be opened)";
  std::string bytes;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

bool save(const std::string& path, long n) {
  std::string reason;
  // As the game saves: the new table worked out under the folder's lock.
  const auto update = [n](const vx::StoredFile&) { return std::optional<std::string>(table(n)); };
  if (disk::update_file(path, update, reason)) return true;
  std::cerr << "save " << n << " failed: " << reason << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: save_kill_tool init|save|check FILE N\n";
    return 2;
  }
#ifdef _WIN32
  // Lines go out and come in as they are, without CR LF for LF.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stdin), _O_BINARY);
#endif
  const std::string mode = argv[1], path = argv[2];
  const long first = std::atol(argv[3]);
  if (mode == "init") return save(path, first) ? 0 : 1;
  if (mode == "save") {
    for (long n = first;; ++n) {
      say("begin " + std::to_string(n));
      if (!save(path, n)) return 1;
      say("end " + std::to_string(n));
    }
  }
  if (mode != "check") return 2;
  // The last whole line the saver wrote: a save begun and not ended may
  // have left the old table or the new one; after one that ended, only the
  // new one will do. Nothing yet: the table before the first.
  long old_table = first - 1, new_table = first - 1;
  std::string line, last;
  while (std::getline(std::cin, line))
    if (!std::cin.eof()) last = line;  // a line cut off by the kill is not whole
  if (last.rfind("begin ", 0) == 0) {
    new_table = std::atol(last.c_str() + 6);
    old_table = new_table - 1;
  } else if (last.rfind("end ", 0) == 0) {
    old_table = new_table = std::atol(last.c_str() + 4);
  }
  const vx::StoredFile read = disk::read_file(path);
  const std::string bytes = on_disk(path);
  const bool inside = old_table != new_table;
  if (read.status == vx::StoredFile::Status::kRead && read.bytes == bytes) {
    if (bytes == table(new_table)) {
      std::cout << (inside ? "new " : "done ") << new_table << "\n";
      return 0;
    }
    if (bytes == table(old_table)) {
      std::cout << "old " << old_table << "\n";
      return 0;
    }
  }
  std::cout << "neither: " << bytes.size() << " bytes, after \"" << last << "\"\n";
  return 1;
}
