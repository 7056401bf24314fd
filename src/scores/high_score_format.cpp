#include "scores/high_score_format.h"

#include <optional>

#include "console/fields.h"
#include "console/rounding.h"

namespace vx {

namespace {

constexpr char kCtrlZ = 26;

// Walks the data field by field under the reading rules of the file.
class RecordReader {
 public:
  RecordReader(std::string_view data, bool data_cut) : data_(data), cut_(data_cut) {}

  std::optional<std::int32_t> score() {
    skip_spaces();
    if (at_end()) return std::nullopt;
    std::size_t start = pos_;
    while (!at_end() && !is_any(",\r\n ")) ++pos_;
    std::string_view text = data_.substr(start, pos_ - start);
    if (!end_field()) return std::nullopt;
    return to_int32(numeric_value(text));
  }

  std::optional<std::string> name() {
    skip_spaces();
    if (at_end()) return std::nullopt;
    if (data_[pos_] == '"') {
      ++pos_;
      std::size_t start = pos_;
      while (!at_end() && data_[pos_] != '"') ++pos_;
      std::string text(data_.substr(start, pos_ - start));
      if (at_end()) {
        if (cut_) return std::nullopt;
        return text;
      }
      ++pos_;  // the closing quote
      skip_to_next_field();
      return text;
    }
    std::size_t start = pos_;
    while (!at_end() && !is_any(",\r\n")) ++pos_;
    std::string text(data_.substr(start, pos_ - start));
    if (!end_field()) return std::nullopt;
    return text;
  }

 private:
  bool at_end() const { return pos_ >= data_.size(); }
  bool is_any(std::string_view set) const { return set.find(data_[pos_]) != std::string_view::npos; }

  void skip_spaces() {
    while (!at_end() && data_[pos_] == ' ') ++pos_;
  }

  // Ends an unquoted field at the character that stopped it: a comma is taken
  // with the field; a space, CR or LF leads to the delimiter that follows.
  // False when the field ran into the end of data that is only a prefix.
  bool end_field() {
    if (at_end()) return !cut_;
    if (data_[pos_] == ',') {
      ++pos_;
    } else {
      skip_to_next_field();
    }
    return true;
  }

  // After a field that ended at a space, CR, LF or closing quote: skip spaces
  // and tabs, then take one delimiter — a comma, a CR with every LF after it,
  // or an LF with every CR or LF after it. Anything else starts the next field.
  void skip_to_next_field() {
    while (!at_end() && (data_[pos_] == ' ' || data_[pos_] == '\t')) ++pos_;
    if (at_end()) return;
    char c = data_[pos_];
    if (c == ',') {
      ++pos_;
    } else if (c == '\r') {
      ++pos_;
      while (!at_end() && data_[pos_] == '\n') ++pos_;
    } else if (c == '\n') {
      ++pos_;
      while (!at_end() && (data_[pos_] == '\r' || data_[pos_] == '\n')) ++pos_;
    }
  }

  std::string_view data_;
  bool cut_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string format_high_score_record(const HighScoreEntry& entry) {
  std::string record = std::to_string(entry.score);
  record += ",\"";
  for (char c : entry.name) {
    if (c != '"' && c != kCtrlZ) record += c;
  }
  record += "\"\r\n";
  return record;
}

std::string format_high_scores(const HighScoreTable& table) {
  std::string bytes;
  for (const HighScoreEntry& entry : table.entries) bytes += format_high_score_record(entry);
  return bytes;
}

HighScoreTable parse_high_scores(std::string_view bytes, int& readable_records, bool data_cut) {
  std::size_t end = bytes.find(kCtrlZ);
  if (end != std::string_view::npos) {
    bytes = bytes.substr(0, end);
    data_cut = false;  // the data ends at the Ctrl-Z, before any cut
  }
  RecordReader reader(bytes, data_cut);
  HighScoreTable table;
  readable_records = 0;
  for (HighScoreEntry& entry : table.entries) {
    std::optional<std::int32_t> score = reader.score();
    if (!score) break;
    std::optional<std::string> name = reader.name();
    if (!name) break;
    entry.score = *score;
    entry.name = std::move(*name);
    ++readable_records;
  }
  return table;
}

}  // namespace vx
