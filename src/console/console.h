#pragma once
// The one platform interface of the game: screen, keyboard, sound, clock and
// random numbers. Game code reaches the machine only through a Console&.
//
// Texts are strings of code page 437 bytes, one byte per screen character.
// Keys are strings too: one byte for an ordinary key (its CP437 code; Enter is
// 13, Backspace 8, Escape 27), or two bytes, a NUL and a scan code, for an
// extended key (cursor up 72, left 75, right 77, down 80).

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

class Console {
 public:
  virtual ~Console() = default;

  // Select 80x25 colour text. Changes nothing on the screen when the mode is
  // already selected; it never clears the screen.
  virtual void set_text_mode() = 0;

  // Fill the screen with spaces in the current colours; cursor to row 1, col 1.
  virtual void clear_screen() = 0;

  // Current colours: foreground 0..31 (16..31 blink), background 0..15.
  virtual void set_color(int fg, int bg) = 0;
  virtual void set_foreground(int fg) = 0;
  virtual void set_background(int bg) = 0;

  // Move the cursor to row 1..25, column 1..80; cancels a pending scroll.
  virtual void locate(int row, int col) = 0;

  // Write `s` at the cursor in the current colours. A text of at most 80
  // characters that would run past column 80 starts on the next line instead.
  // With `end_line` the cursor then goes to column 1 of the next row. Going to
  // the next row from row 24 or 25 leaves the cursor on row 24 with a scroll
  // pending: the next character written first scrolls rows 1..24 up by one.
  virtual void print_text(std::string_view s, bool end_line) = 0;

  // Write x as " 250 " / "-3 ": sign position, digits, one trailing space;
  // same line rules as print_text.
  virtual void print_number(std::int64_t x, bool end_line) = 0;

  // Never waits. "" when no key is pending, else the oldest pending key.
  virtual std::string poll_key() = 0;

  // True when a key is pending; the key stays pending.
  virtual bool key_waiting() = 0;

  // Write `prompt` and "? ", read a line with echo until Enter and end the
  // line. Pending keys are the first keystrokes. Backspace and cursor left
  // delete the last character, Escape the whole line; at most 255 characters.
  // Returns the raw typed text; the field rules live in console/fields.h.
  virtual std::string read_line(std::string_view prompt) = 0;

  // Queue a tone of freq_hz for `ticks` clock ticks (rounded half to even,
  // 0 plays one tick). Returns at once unless 4 queued tones are unfinished
  // (the sounding one included); then it waits for room.
  virtual void play_tone(double freq_hz, double ticks) = 0;

  // Wait for round(s x 18.20648193359375) changes of the tick counter.
  virtual void delay_seconds(double s) = 0;

  // Uniform in [0, 1).
  virtual double random_unit() = 0;

  // Seed the random generator from the clock.
  virtual void seed_random() = 0;

  // --- waiting that the game needs beyond the classic operations ---

  // Pace one pass of the control loop: returns at the pass's deadline, 1/600 s
  // after the previous one on a steady schedule, or earlier once a key is
  // pending. A schedule that has fallen far behind starts again from now.
  virtual void wait_pass() = 0;

  // Sleep until a key is pending (returns at once when one already is).
  virtual void wait_key() = 0;

  // Show the screen exactly as it is now and keep that picture on view
  // through the next wait, so that a drawing which is erased again before the
  // program waits is still seen.
  virtual void hold_frame() = 0;

  // The clock tick counter: ticks at 1193182/65536 Hz since start-up.
  virtual std::int64_t tick_count() = 0;
};

}  // namespace vx
