#pragma once
// The bytes of the high-score file: writing the ten records and reading them
// back from the text of the file.

#include <string>
#include <string_view>

#include "game/high_score_table.h"

namespace vx {

// One record: the score in decimal, a comma, the name in double quotes, CR LF.
// A double quote or a Ctrl-Z cannot stand inside a quoted name (the first
// would end the name, the second the file), so such bytes are left out.
std::string format_high_score_record(const HighScoreEntry& entry);

// The whole file: ranks 1 to 10, one record each, nothing before or after.
std::string format_high_scores(const HighScoreTable& table);

// Reads the records from the bytes of the file. A Ctrl-Z ends the data as the
// end of the file does. `readable_records` receives how many records, from
// rank 1 on, were read whole; the ranks after them keep the default entry.
// A record is unreadable when the data ends before its name field, or when its
// score does not fit a signed 32-bit integer; reading stops there. When
// `data_cut` is set the bytes are only the start of a longer file, and a field
// that runs into their end is unreadable rather than shortened.
HighScoreTable parse_high_scores(std::string_view bytes, int& readable_records, bool data_cut = false);

}  // namespace vx
