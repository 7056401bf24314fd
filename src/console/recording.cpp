#include "console/recording.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace vx {

namespace {

constexpr char kHex[] = "0123456789abcdef";

std::string to_hex(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes `hex`, which must stand for at most `limit` bytes: its length is
// looked at before anything is decoded.
bool from_hex(std::string_view hex, std::string& out, std::size_t limit) {
  if (hex.size() % 2 != 0 || hex.size() / 2 > limit) return false;
  out.clear();
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hex_digit(hex[i]);
    const int lo = hex_digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

template <class T>
bool number(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// The words of a line, split at single spaces: no record has more than
// five, so a line of more keeps its sixth word and the rest as one.
std::vector<std::string_view> words(std::string_view line) {
  constexpr std::size_t kMostWords = 6;
  std::vector<std::string_view> out;
  while (!line.empty()) {
    const std::size_t space = out.size() + 1 < kMostWords ? line.find(' ') : std::string_view::npos;
    out.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return out;
}

// How many key records the text may hold, to keep room for them at once.
std::size_t key_lines(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\nkey "); at != std::string_view::npos; at = text.find("\nkey ", at + 1)) ++count;
  return count;
}

// The longest file name a recording keeps, and the latest time of a key: a
// run of more than a century, far past any real one, and far enough from
// the end of the clock's range that no sum over it overflows.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::int64_t kMaxKeyNanos = std::int64_t{1} << 62;

}  // namespace

bool parse_recording(std::string_view text, Recording& out, std::string& error) {
  out = Recording{};
  const std::string magic = std::string(kRecordingMagic) + " ";
  if (text.substr(0, magic.size()) != magic) {
    error = "not a VIRXANEL recording";
    return false;
  }
  out.keys.reserve(key_lines(text));
  int line_number = 0;
  bool first = true;
  while (!text.empty()) {
    ++line_number;
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) break;  // a last line cut short by a kill
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    const auto bad = [&](const std::string& what) {
      error = "damaged recording at line " + std::to_string(line_number) + ": " + what;
      return false;
    };
    if (out.ended) return bad("records after the end");
    const auto w = words(line);
    if (first) {
      first = false;
      int version = 0;
      if (!number(line.substr(magic.size()), version)) return bad("no version");
      if (version != kRecordingVersion)
        return bad("version " + std::to_string(version) + " is not " + std::to_string(kRecordingVersion));
      continue;
    }
    if (w.empty()) return bad("an empty line");
    if (w[0] == "seed") {
      if (w.size() != 2 || !number(w[1], out.seed) || out.has_seed) return bad("a bad seed");
      out.has_seed = true;
    } else if (w[0] == "file") {
      std::string name;
      if (w.size() < 3 || !from_hex(w[1], name, kMaxNameBytes) || name.empty()) return bad("a bad file record");
      StoredFile file;
      if (w[2] == "missing" && w.size() == 3) {
        file.status = StoredFile::Status::kMissing;
      } else if (w[2] == "failed" && w.size() == 3) {
        file.status = StoredFile::Status::kFailed;
        file.reason = "could not be read when recorded";
      } else if (w[2] == "read" && (w.size() == 3 || w.size() == 4)) {
        file.status = StoredFile::Status::kRead;
        if (w.size() == 4 && w[3].size() / 2 > Machine::kReadLimit) return bad("a file too large");
        if (w.size() == 4 && !from_hex(w[3], file.bytes, Machine::kReadLimit)) return bad("bad file bytes");
      } else {
        return bad("a bad file record");
      }
      out.files[name] = std::move(file);
    } else if (w[0] == "key") {
      TakenKey key;
      std::string bytes;
      if (w.size() != 5 || !number(w[1], key.wait) || !number(w[2], key.pass) || !number(w[3], key.at_ns) ||
          !from_hex(w[4], bytes, 2) || bytes.empty() || key.pass < 0 || key.at_ns < 0 ||
          key.at_ns > kMaxKeyNanos)
        return bad("a bad key record");
      key.key = bytes;
      if (!out.keys.empty()) {
        const TakenKey& last = out.keys.back();
        if (key.wait < last.wait || (key.wait == last.wait && key.pass < last.pass) || key.at_ns < last.at_ns)
          return bad("keys out of order");
      }
      out.keys.push_back(std::move(key));
    } else if (w[0] == "end" && w.size() == 1) {
      out.ended = true;
    } else {
      return bad("an unknown record");
    }
  }
  if (first) {
    error = "not a VIRXANEL recording";
    return false;
  }
  if (!out.has_seed) {
    error = "damaged recording: no seed";
    return false;
  }
  return true;
}

Recorder::Recorder(Sink sink) : sink_(std::move(sink)) {
  sink_(std::string(kRecordingMagic) + " " + std::to_string(kRecordingVersion) + "\n");
}

void Recorder::seed(std::uint64_t seed) { sink_("seed " + std::to_string(seed) + "\n"); }

void Recorder::file(const std::string& name, const StoredFile& file) {
  std::string line = "file " + to_hex(name) + " ";
  switch (file.status) {
    case StoredFile::Status::kMissing: line += "missing"; break;
    case StoredFile::Status::kFailed: line += "failed"; break;
    case StoredFile::Status::kRead:
      line += "read";
      if (!file.bytes.empty()) {
        line += ' ';
        line += to_hex(file.bytes);
      }
      break;
  }
  sink_(line + "\n");
}

void Recorder::took(const TakenKey& key) {
  sink_("key " + std::to_string(key.wait) + " " + std::to_string(key.pass) + " " + std::to_string(key.at_ns) + " " +
        to_hex(key.key.view()) + "\n");
}

void Recorder::end() { sink_("end\n"); }

std::uint64_t RecordingMachine::seed() {
  const std::uint64_t seed = inner_.seed();
  recorder_.seed(seed);
  return seed;
}

StoredFile RecordingMachine::read_file(const std::string& name) {
  StoredFile file = inner_.read_file(name);
  // Only the first reading tells what the session started with; later ones
  // read what the session itself wrote.
  if (!read_before_[name]) {
    read_before_[name] = true;
    recorder_.file(name, file);
  }
  return file;
}

}  // namespace vx
