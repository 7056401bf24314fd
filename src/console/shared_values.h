#pragma once
// What the program and the page's script both know, written once. The
// build writes every constant and enum below into the page's script as
// vxShared (src/machines/web/shared_js.cmake reads this file), so that
// neither side keeps a copy of the other's numbers. The script that reads
// it takes exactly these forms, each on a line of its own: a comment, an
// `inline constexpr int kName = EXPRESSION;` of whole numbers, and an
// `enum class Name : int {` whose every line is `kName = NUMBER,` (a
// comment may follow), closed by `};`. Anything else here stops the build.

namespace vx {

// The most a recording may hold, on every machine. A one-hour game records
// about 60 KB.
inline constexpr int kRecordingByteLimit = 4 * 1024 * 1024;

// What the game waits for from the player, as the Console tells its
// machine (Machine::awaiting): a machine with keys of its own on view (the
// page) offers those that answer it, and a controller's buttons answer a
// yes/no question.
enum class Awaited : int {
  kNothing = 0,      // nothing: the title, a pause, the end
  kPlay = 1,         // play: the keys steer the falling piece
  kAnyKey = 2,       // any key goes on
  kSkillLevel = 3,   // a line: the skill level, a number
  kJunkRows = 4,     // a line: the number of junk rows
  kEraseAnswer = 5,  // a line: whether the well is erased at each level, Y or N
  kName = 6,         // a line: the name of a new high score
  kYesNo = 7,        // one key, Y or N: whether to play again
};

// Something that happened in play that a player may feel (Machine::jolt):
// a phone shakes for it.
enum class Jolt : int {
  kLanding = 1,
  kRowsRemoved = 2,
};

// The page's keys as numbers: a typed character is its Unicode code point,
// and these keys have codes of their own (a cursor key is minus its PC scan
// code).
enum class PageKey : int {
  kUp = -72,
  kLeft = -75,
  kRight = -77,
  kDown = -80,
  kBackspace = 8,
  kEnter = 13,
  kEscape = 27,
  kSpace = 32,
};

// What became of the page's storage of a file: a length (0 and up) when it
// was read, or one of these.
enum class Storage : int {
  kStored = 1,   // written
  kMissing = -1, // nothing is stored under the name
  kDenied = -2,  // the browser lets this page read or write no storage
  kFull = -3,    // the browser refused to store more
};

// Why the page does not replay a recording it was offered.
enum class Refusal : int {
  kNone = 0,
  kTooLarge = 1,       // larger than any recording
  kNotARecording = 2,  // not a recording the program can replay (told why)
  kNotALink = 3,       // a link that does not carry a recorded game
  kUnreadable = 4,     // the browser could not read the file
};

}  // namespace vx
