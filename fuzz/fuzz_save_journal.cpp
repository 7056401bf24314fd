// The journal of a save in place, fed any bytes. The first byte chooses:
//  - even: the rest is a file as it may stand on a disk; reading it must not
//    crash and must give the file itself, its first bytes (an undone save)
//    or a stretch of it (a finished one);
//  - odd: the rest gives old bytes, new bytes and an instant at which a kill
//    cuts the save of the new over the old short; the file as the save left
//    it then must read as exactly the old bytes, or exactly the new ones.
// Either way the descriptor code (on a file in memory) must read what the
// pure reading gives, and a save over the file must leave its own bytes.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "machines/posix/descriptor.h"
#include "machines/posix/in_place_save.h"

namespace {

using vx::posix::kFooterSize;

// Says which check failed, for the artifact's reader.
#define check(ok)                                                          \
  do {                                                                     \
    if (!(ok)) {                                                           \
      std::fprintf(stderr, "failed at line %d: %s\n", __LINE__, #ok);      \
      std::abort();                                                        \
    }                                                                      \
  } while (false)

std::size_t take(std::string_view& in, std::size_t limit) {
  std::size_t value = 0;
  for (int i = 0; i < 2 && !in.empty(); ++i) {
    value = value * 256 + static_cast<unsigned char>(in[0]);
    in.remove_prefix(1);
  }
  return limit == 0 ? 0 : value % (limit + 1);
}

// The file that a save of `after` over `before` leaves when a kill stops it
// in `step` (1 the footer, 2 the copy, 3 the front, 4 the cut), `done` bytes
// into that step's write. The footer is one write within one page, which
// lands whole or not at all; the other writes may stop after any byte.
std::string killed_save(const std::string& before, const std::string& after, int step, std::size_t done,
                        bool& gives_new) {
  const vx::posix::SaveJournal journal = vx::posix::plan_save(before.size(), after);
  const std::size_t length = vx::posix::journal_file_length(journal);
  std::string file = before;
  const auto write = [&file](std::size_t at, std::string_view bytes) {
    if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), '\0');
    file.replace(at, bytes.size(), bytes);
  };
  std::string copy(1, '\x1A');
  copy.append(journal.copy_at - before.size() - 1, '\0');
  copy += after;
  const std::string front = after + '\x1A';
  if (step > 1) write(length - kFooterSize, vx::posix::encode_footer(journal));
  if (step > 2) write(before.size(), copy);
  if (step == 2) write(before.size(), std::string_view(copy).substr(0, done % (copy.size() + 1)));
  if (step > 3) write(0, front);
  if (step == 3) write(0, std::string_view(front).substr(0, done % (front.size() + 1)));
  if (step > 4) file.resize(after.size());
  // The save counts as done once its footer is there and the copy whole:
  // all of it written, or what is not yet written the bytes that stand there
  // anyway (the zeros of a hole).
  gives_new = step > 4 || (step > 1 && file.compare(journal.copy_at, after.size(), after) == 0);
  return file;
}

// The file in memory, read and saved over through the descriptor code.
void check_descriptors(const std::string& file, const std::string& settled) {
  const int fd = ::memfd_create("HIGHSCOR", 0);
  if (fd < 0) return;
  vx::posix::Descriptor closer(fd);
  int error = 0;
  check(vx::posix::write_all_at(fd, file, 0, error));
  // A name that cannot be opened for writing: the file is read as settled
  // and left as it is.
  std::string read;
  check(vx::posix::read_settled(AT_FDCWD, "/nonexistent/HIGHSCOR", fd, settled.size() + 1, read, error));
  check(read == settled);
  std::string still;
  check(vx::posix::read_at(fd, file.size() + 1, 0, still, error) && still == file);
  const std::string next = "100,\"NEXT\"\r\n";
  check(vx::posix::save_in_place(fd, next, error) == vx::posix::InPlaceResult::kSaved);
  std::string after;
  check(vx::posix::read_at(fd, 4 * vx::posix::kFooterPage, 0, after, error) && after == next);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (in.empty()) return 0;
  const bool model = (static_cast<unsigned char>(in[0]) & 1) != 0;
  in.remove_prefix(1);
  if (!model) {
    const std::string file(in);
    const std::string settled = vx::posix::settled_bytes(file);
    check(file.find(settled) != std::string::npos);
    check_descriptors(file, settled);
    return 0;
  }
  const std::size_t old_length = take(in, in.size());
  const std::size_t new_length = take(in, in.size());
  const int step = 1 + static_cast<int>(take(in, 4));
  const std::size_t done = take(in, 65535);
  const std::string before(in.substr(0, old_length));
  const std::string after(in.substr(before.size(), new_length));
  if (vx::posix::reads_as_journal(before) || vx::posix::reads_as_journal(after)) return 0;
  bool gives_new = false;
  const std::string file = killed_save(before, after, step, done, gives_new);
  const std::string settled = vx::posix::settled_bytes(file);
  check(settled == (gives_new ? after : before));
  check_descriptors(file, settled);
  return 0;
}
