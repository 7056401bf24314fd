#pragma once
// Saving the high-score file where it stands: for a file the player may write
// in a folder the player may not, where no new file can be made beside it to
// be renamed over it. A kill at any instant must still leave exactly the old
// bytes or exactly the new ones, and the only place the player can write is
// the file itself, so the file carries the record of a save in progress, a
// journal, behind its data and a Ctrl-Z:
//
//    old bytes   ^Z  zeros    copy of the new bytes   (hole)   footer
//   |-----------|--|--------|-----------------------|--------|--------|
//   0           m  m+1      B                       B+n      E-40     E
//
// m is the old length, n the new one, B = max(m, n) + 1, and E, the length
// of the file while the save goes on, is the next multiple of 4096 from
// B + n + 40. The footer, the last 40 bytes, says "VIRXSAVE" and holds m, n,
// B and the CRC-32 of the new bytes (64-bit and 32-bit numbers, little-endian)
// and, last, the CRC-32 of its own first 36 bytes.
//
// The save, step by step, and what a kill at each step leaves:
//  1. The footer is written at E - 40. Being one write that lies within one
//     page, it lands whole or not at all when the process is killed, and it
//     takes the file from m bytes to E at once; what lies between reads as
//     zeros. Killed before it lands: the file is untouched.
//  2. The Ctrl-Z at m, the zeros up to B and the copy of the new bytes at B
//     are written and flushed. While the copy is not whole its CRC does not
//     match the footer's: such a journal is undone by cutting the file back
//     to m bytes, which leaves the old file byte for byte, since nothing
//     before m has been touched yet. (The zeros claim the disk space that
//     step 3 writes into, so that step cannot run out of it.)
//  3. From the moment the copy is whole the save counts as done: the new
//     bytes and a Ctrl-Z are written over the start of the file and flushed,
//     and the file is cut to n bytes, which takes the journal away with it.
//     Killed on the way, the file still ends in a footer whose copy is whole:
//     the save is finished by doing step 3 again.
// Every reading of the file (read_settled) first looks for a footer at its
// end and finishes or undoes the save it records, so the next start-up finds
// exactly the old file or exactly the new one. A player who may not write the
// file reads it as it would be once settled, and it is left as it is.
//
// A save and a settling hold an exclusive lock on the file (flock) while
// they work, and a reading a shared one, so that two copies of the game
// never work on the file at the same time. Bytes that would themselves end
// in a footer are never stored: they would be taken for a save in progress.
//
// That the footer lands whole rests on how the kernel writes a file: a
// killed process stops between pages of a write, never within one. A file
// system that cannot leave a hole (FAT) fills it with zeros page by page, so
// a kill during step 1 can leave zeros behind the old bytes there.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx::posix {

// The record of a save in progress, kept in the footer.
struct SaveJournal {
  std::uint64_t old_length = 0;  // m
  std::uint64_t new_length = 0;  // n
  std::uint64_t copy_at = 0;     // B, where the copy of the new bytes lies
  std::uint32_t copy_check = 0;  // the CRC-32 of the new bytes
};

inline constexpr std::size_t kFooterSize = 40;
// The length of a file during a save is a multiple of this.
inline constexpr std::uint64_t kFooterPage = 4096;
// The most a save in place writes; a table of ten scores needs a few hundred
// bytes.
inline constexpr std::size_t kInPlaceLimit = std::size_t{1} << 20;

// CRC-32 (the polynomial of zip and PNG).
std::uint32_t crc32(std::string_view bytes);

// The journal of a save of `new_bytes` over a file of `old_length` bytes.
SaveJournal plan_save(std::uint64_t old_length, std::string_view new_bytes);

// The length of the file while that save goes on (E).
std::uint64_t journal_file_length(const SaveJournal& journal);

// The 40 bytes of the footer.
std::string encode_footer(const SaveJournal& journal);

// The save that a file of `file_length` bytes, ending in `footer`, records,
// if its footer is one: the right name, its own CRC matching, and every
// length and place in it the ones a save of those lengths would give.
std::optional<SaveJournal> decode_footer(std::string_view footer, std::uint64_t file_length);

// What the file whose bytes are `file` holds once the save it records has
// been finished or undone; `file` itself when it records none.
std::string settled_bytes(std::string_view file);

// Whether a file holding exactly `bytes` would be taken for a save in progress.
bool reads_as_journal(std::string_view bytes);

// How a save in place went.
enum class InPlaceResult {
  kSaved,
  kFailed,  // with `error`: the file still reads as the old bytes
  kKept,    // with `error`, which came once the save counted as done: the new
            // bytes are kept in the journal, and the next reading finishes it
};

// Rewrites the regular file open for reading and writing at `fd` with
// `bytes` as above, first settling a save in it that was interrupted.
InPlaceResult save_in_place(int fd, std::string_view bytes, int& error);

// Reads up to `count` bytes of the regular file open for reading at `fd`,
// as they stand once a save that the file records has been finished or
// undone. That is done in the file itself when `name` in the folder open
// at `dir_fd` (openat's), the file's name, opens for writing and the file
// has a write bit; otherwise only in what is read.
bool read_settled(int dir_fd, const std::string& name, int fd, std::size_t count, std::string& out, int& error);

}  // namespace vx::posix
