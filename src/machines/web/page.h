#pragma once
// The page's side of the browser build: what the program supplies to the
// page, and what the page offers the program. The page (its script, page/)
// makes a fresh instance of the program for each run (a game from the
// title, or a replay) and calls its exported functions (page_exports.cpp),
// which hand each call to the program's entry (src/app/web_main.cpp), as
// the system calls main() of the native program.

#include <cstdint>
#include <string>
#include <string_view>

#include "machines/web/web_machine.h"

namespace vx::web {

// --- what the program's entry defines ---

// Reads the `size` bytes at `bytes` as the recording the next run
// replays: Refusal::kNone, or why not (kTooLarge; kNotARecording, with the
// reason told to the page).
Refusal open_recording(const char* bytes, int size);
// Runs the program once: a game from the title, recorded; or, after
// open_recording, the recorded session watched at `speed`.
void run(int speed);
// A replay in progress goes on at `speed` from now on; false when nothing
// is replayed or the speed is not one offered.
bool set_speed(int speed);
// The bytes of what this run records, or of the recording it replays.
std::string_view recording();
// The machine of this run, from its start on; it stays after the run has
// ended, with the last picture it showed. Null before the first run.
WebMachine* machine();
// The high-score table that the bytes of a high-score file hold, as the
// game reads it: a line for each rank, its score, a tab and its name
// (UTF-8).
std::string high_score_lines(std::string_view bytes);

// --- what the page offers ---

// Tells the page why the recording offered is not replayed (one line, for
// the player).
void tell_problem(const std::string& text);

}  // namespace vx::web
