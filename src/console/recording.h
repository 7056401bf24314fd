#pragma once
// Recorded sessions, and the machine that records them (the one that shows
// them again is console/replay_machine.h). A session is told completely by
// the random seed, the high-score file it started with and every key with
// the wait of the door that took it (console/console.h), so it can be
// written down as it is played and shown again exactly.
//
// The file is small versioned text, one record a line, each line written
// (and flushed by its sink) as soon as it is known, so that a session
// killed half-way still replays up to that point:
//
//   VIRXANEL recording 1
//   seed 1234567890
//   file HIGHSCOR read 302c225f5f5f...    (or "missing", or "failed")
//   key 57 0 2300000000 0d                 wait, pass, nanoseconds, key bytes
//   end
//
// Names and keys are written in hexadecimal, so that any byte survives.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_source.h"
#include "console/machine.h"

namespace vx {

inline constexpr std::string_view kRecordingMagic = "VIRXANEL recording";
inline constexpr int kRecordingVersion = 1;
// The most a recording may hold, on every machine (console/shared_values.h).
inline constexpr std::size_t kMaxRecordingBytes = kRecordingByteLimit;

struct Recording {
  std::uint64_t seed = 0;
  bool has_seed = false;
  // The files as the session first read them, by name.
  std::map<std::string, StoredFile> files;
  std::vector<TakenKey> keys;
  bool ended = false;  // the session ran to its end
};

// Reads a recording. False with a one-line `error` (naming the line) when
// the text is not a recording of this version or is damaged.
bool parse_recording(std::string_view text, Recording& out, std::string& error);

// Writes a session's records as they happen, each line through `sink`.
class Recorder : public KeyJournal {
 public:
  using Sink = std::function<void(std::string_view line)>;
  explicit Recorder(Sink sink);

  void seed(std::uint64_t seed);
  void file(const std::string& name, const StoredFile& file);
  void took(const TakenKey& key) override;
  void end();

 private:
  Sink sink_;
};

// A machine that records what the session takes from the one below it: the
// seed and each file's first reading. Keys reach the Recorder as the
// Console's journal.
class RecordingMachine : public ForwardingMachine {
 public:
  RecordingMachine(Machine& inner, Recorder& recorder) : ForwardingMachine(inner), recorder_(recorder) {}

  std::uint64_t seed() override;
  StoredFile read_file(const std::string& name) override;

 private:
  Recorder& recorder_;
  std::map<std::string, bool> read_before_;
};

}  // namespace vx
