#include "machines/posix/in_place_save.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>

#include "machines/posix/descriptor.h"

namespace vx::posix {

namespace {

constexpr std::string_view kMagic = "VIRXSAVE";
constexpr char kCtrlZ = 26;
// Lengths beyond this are refused before any sum is formed, so none overflows.
constexpr std::uint64_t kLargestFile = std::uint64_t{1} << 62;

constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = make_crc_table();

void put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t get(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  return value;
}

// The journal at the end of the file open at `fd`, if there is one. `error`
// is left 0 unless the file could not be read.
std::optional<SaveJournal> find_journal(int fd, int& error) {
  error = 0;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = errno;
    return std::nullopt;
  }
  const auto length = static_cast<std::uint64_t>(info.st_size);
  if (length < kFooterSize) return std::nullopt;
  std::string footer;
  if (!read_at(fd, kFooterSize, static_cast<off_t>(length - kFooterSize), footer, error)) return std::nullopt;
  return decode_footer(footer, length);
}

// The journal's copy of the new bytes into `copy`, when it is whole (left
// empty when not). False only when it could not be read.
bool read_copy(int fd, const SaveJournal& journal, std::optional<std::string>& copy, int& error) {
  std::string bytes;
  if (!read_at(fd, journal.new_length, static_cast<off_t>(journal.copy_at), bytes, error)) return false;
  if (bytes.size() == journal.new_length && crc32(bytes) == journal.copy_check) copy = std::move(bytes);
  return true;
}

bool cut(int fd, std::uint64_t length, int& error) {
  if (::ftruncate(fd, static_cast<off_t>(length)) == 0) return true;
  error = errno;
  return false;
}

// Step 3: the new bytes over the start of the file, then the journal cut away.
bool finish(int fd, std::string_view new_bytes, int& error) {
  std::string front(new_bytes);
  front += kCtrlZ;
  return write_all_at(fd, front, 0, error) && sync(fd, error) && cut(fd, new_bytes.size(), error) &&
         sync(fd, error);
}

// Finishes or undoes the save that the file records, if it records one; the
// caller holds the exclusive lock.
bool settle(int fd, int& error) {
  const std::optional<SaveJournal> journal = find_journal(fd, error);
  if (!journal) return error == 0;
  std::optional<std::string> copy;
  if (!read_copy(fd, *journal, copy, error)) return false;
  if (copy) return finish(fd, *copy, error);
  return cut(fd, journal->old_length, error) && sync(fd, error);
}

// Reads the file as it stands once settled, without writing it.
bool read_as_settled(int fd, std::size_t count, std::string& out, int& error) {
  const std::optional<SaveJournal> journal = find_journal(fd, error);
  if (error != 0) return false;
  if (!journal) return read_at(fd, count, 0, out, error);
  std::optional<std::string> copy;
  if (!read_copy(fd, *journal, copy, error)) return false;
  if (copy) {
    out = copy->substr(0, count);
    return true;
  }
  const std::uint64_t old_length = journal->old_length;
  return read_at(fd, old_length < count ? static_cast<std::size_t>(old_length) : count, 0, out, error);
}

bool same_file(int a, int b) {
  struct stat first {}, second {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char b : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

SaveJournal plan_save(std::uint64_t old_length, std::string_view new_bytes) {
  SaveJournal journal;
  journal.old_length = old_length;
  journal.new_length = new_bytes.size();
  journal.copy_at = (old_length > journal.new_length ? old_length : journal.new_length) + 1;
  journal.copy_check = crc32(new_bytes);
  return journal;
}

std::uint64_t journal_file_length(const SaveJournal& journal) {
  const std::uint64_t end = journal.copy_at + journal.new_length + kFooterSize;
  return (end + kFooterPage - 1) / kFooterPage * kFooterPage;
}

std::string encode_footer(const SaveJournal& journal) {
  std::string footer(kMagic);
  put(footer, journal.old_length, 8);
  put(footer, journal.new_length, 8);
  put(footer, journal.copy_at, 8);
  put(footer, journal.copy_check, 4);
  put(footer, crc32(footer), 4);
  return footer;
}

std::optional<SaveJournal> decode_footer(std::string_view footer, std::uint64_t file_length) {
  if (footer.size() != kFooterSize || footer.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  if (get(footer, kFooterSize - 4, 4) != crc32(footer.substr(0, kFooterSize - 4))) return std::nullopt;
  SaveJournal journal;
  journal.old_length = get(footer, 8, 8);
  journal.new_length = get(footer, 16, 8);
  journal.copy_at = get(footer, 24, 8);
  journal.copy_check = static_cast<std::uint32_t>(get(footer, 32, 4));
  if (journal.old_length >= kLargestFile || journal.new_length > kInPlaceLimit) return std::nullopt;
  // Everything else follows from the two lengths.
  const std::uint64_t longer = journal.old_length > journal.new_length ? journal.old_length : journal.new_length;
  if (journal.copy_at != longer + 1 || journal_file_length(journal) != file_length) return std::nullopt;
  return journal;
}

std::string settled_bytes(std::string_view file) {
  if (file.size() < kFooterSize) return std::string(file);
  const std::optional<SaveJournal> journal = decode_footer(file.substr(file.size() - kFooterSize), file.size());
  if (!journal) return std::string(file);
  const std::string_view copy = file.substr(journal->copy_at, journal->new_length);
  if (crc32(copy) == journal->copy_check) return std::string(copy);
  return std::string(file.substr(0, journal->old_length));
}

bool reads_as_journal(std::string_view bytes) {
  return bytes.size() >= kFooterSize && decode_footer(bytes.substr(bytes.size() - kFooterSize), bytes.size());
}

InPlaceResult save_in_place(int fd, std::string_view bytes, int& error) {
  if (bytes.size() > kInPlaceLimit) {
    error = EFBIG;
    return InPlaceResult::kFailed;
  }
  FileLock lock(fd, LOCK_EX);
  if (lock.busy()) {
    error = EWOULDBLOCK;
    return InPlaceResult::kFailed;
  }
  if (!settle(fd, error)) return InPlaceResult::kFailed;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = errno;
    return InPlaceResult::kFailed;
  }
  const auto old_length = static_cast<std::uint64_t>(info.st_size);
  if (old_length >= kLargestFile) {
    error = EFBIG;
    return InPlaceResult::kFailed;
  }
  const SaveJournal journal = plan_save(old_length, bytes);
  const std::uint64_t file_length = journal_file_length(journal);

  // Steps 1 and 2; a failure on the way leaves the old bytes, cut back to
  // their length (a cut that fails in turn leaves a journal that the next
  // reading undoes).
  std::string journal_bytes(1, kCtrlZ);
  journal_bytes.append(journal.copy_at - old_length - 1, '\0');
  journal_bytes.append(bytes);
  if (!write_all_at(fd, encode_footer(journal), static_cast<off_t>(file_length - kFooterSize), error) ||
      !write_all_at(fd, journal_bytes, static_cast<off_t>(old_length), error) || !sync(fd, error)) {
    int ignored = 0;
    if (cut(fd, old_length, ignored)) sync(fd, ignored);
    return InPlaceResult::kFailed;
  }
  // Step 3: from here on the save counts as done.
  return finish(fd, bytes, error) ? InPlaceResult::kSaved : InPlaceResult::kKept;
}

bool read_settled(int dir_fd, const std::string& name, int fd, std::size_t count, std::string& out, int& error) {
  error = 0;
  {
    FileLock shared(fd, LOCK_SH);
    const std::optional<SaveJournal> journal = find_journal(fd, error);
    if (error != 0) return false;
    if (!journal) return read_at(fd, count, 0, out, error);
  }
  // An interrupted save: settle it in the file where the player may write
  // it, under the exclusive lock, which a reading of the same file under
  // another descriptor would stand in the way of.
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = errno;
    return false;
  }
  if ((info.st_mode & 0222) != 0) {
    Descriptor writable(
        ::openat(dir_fd, name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (writable.get() >= 0 && same_file(writable.get(), fd)) {
      FileLock exclusive(writable.get(), LOCK_EX);
      int ignored = 0;
      if (!exclusive.busy() && settle(writable.get(), ignored)) return read_at(writable.get(), count, 0, out, error);
    }
  }
  FileLock shared(fd, LOCK_SH);
  return read_as_settled(fd, count, out, error);
}

}  // namespace vx::posix
