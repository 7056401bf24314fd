#include "seam_cases.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/clock.h"
#include "console/keys.h"
#include "console/screen.h"

namespace vx::seam {

namespace {

constexpr std::int64_t kMs = 1'000'000;
// Far more than any of the waits below needs on a busy machine, and still
// well before the deadlines that only a wrong machine would wait for.
constexpr std::int64_t kLongWait = 8000 * kMs;
// What "at once" allows on a loaded machine: nothing waits this long.
constexpr std::int64_t kAtOnce = 1000 * kMs;

std::string ms_of(std::int64_t ns) { return std::to_string(ns / kMs) + " ms"; }

std::string keys_of(const KeyQueue& keys) {
  std::string out = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) out += (i == 0 ? "" : " ") + keys[i];
  return out + "]";
}

bool holds(const KeyQueue& keys, const std::vector<std::string>& want) {
  if (keys.size() != want.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (keys[i] != want[i]) return false;
  return true;
}

// A view of `screen` with no cursor and every blink lit.
View view_of(const Screen& screen) { return View{screen, Cursor{}, BlinkPhase{}, false}; }

// A screen whose every row differs: letters in colours on a coloured
// background, and a frame of box characters, none of them blinking.
void draw_sample(Screen& screen) {
  screen.set_color(7, 0);
  screen.clear();
  screen.set_color(14, 1);
  screen.locate(1, 1);
  screen.print_text("\xC9" + std::string(78, '\xCD') + "\xBB", false);
  for (int row = 2; row <= 24; ++row) {
    screen.set_color(row % 15 + 1, row % 8 == 0 ? 1 : 0);
    screen.locate(row, 3 * row % 40 + 1);
    screen.print_text("ROW " + std::to_string(row) + " of the seam's contract \xB1\xB1\xDB", false);
  }
  screen.set_color(15, 4);
  screen.locate(25, 30);
  screen.print_text(" the last row ", false);
}

// --- sleeping and keys ---

void sleeps_to_its_deadline(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  for (const bool wake_on_key : {false, true}) {
    const std::string how = wake_on_key ? "woken by a key" : "for time";
    KeyQueue keys;
    const std::int64_t deadline = m.now_ns() + 300 * kMs;
    m.sleep_until(deadline, wake_on_key, keys);
    const std::int64_t woke = m.now_ns();
    checks.expect(woke >= deadline, "a sleep " + how + " ended " + ms_of(deadline - woke) + " before its deadline");
    checks.expect(woke < deadline + kLongWait, "a sleep " + how + " ended long after its deadline");
    checks.expect(keys.empty(), "a sleep with no key typed handed over " + keys_of(keys));
  }
}

void a_key_ends_a_sleep_for_keys(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  KeyQueue keys;
  const std::int64_t start = m.now_ns();
  out.type_later('x', 200);
  m.sleep_until(start + kLongWait, true, keys);
  const std::int64_t woke = m.now_ns();
  checks.expect(holds(keys, {"x"}), "the key typed was handed over as " + keys_of(keys));
  checks.expect(woke < start + kLongWait, "the sleep waited for its deadline, not for the key");
}

void a_key_already_held_ends_it_at_once(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  KeyQueue keys{"y"};
  const std::int64_t start = m.now_ns();
  m.sleep_until(start + kLongWait, true, keys);
  checks.expect(m.now_ns() - start < kAtOnce, "a sleep with a key in hand slept " + ms_of(m.now_ns() - start));
  checks.expect(holds(keys, {"y"}), "the key in hand became " + keys_of(keys));
}

void a_key_is_kept_through_a_sleep_for_time(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  KeyQueue keys;
  const std::int64_t deadline = m.now_ns() + 600 * kMs;
  out.type_later('k', 100);
  m.sleep_until(deadline, false, keys);
  const std::int64_t woke = m.now_ns();
  checks.expect(woke >= deadline, "a key ended a sleep for time " + ms_of(deadline - woke) + " early");
  checks.expect(holds(keys, {"k"}), "the key typed meanwhile was handed over as " + keys_of(keys));
}

void a_deadline_past_collects_the_keys_at_once(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  // Both ways of asking, each for keys typed while nobody asked.
  const struct {
    char key;
    bool wake_on_key;
  } looks[] = {{'z', false}, {'w', true}};
  for (const auto& look : looks) {
    const std::string how = look.wake_on_key ? " (woken by a key)" : "";
    out.type_later(look.key, 50);
    out.pause(600);
    KeyQueue keys;
    const std::int64_t start = m.now_ns();
    m.sleep_until(look.wake_on_key ? start : 0, look.wake_on_key, keys);
    checks.expect(m.now_ns() - start < kAtOnce, "a look at a past deadline" + how + " slept " + ms_of(m.now_ns() - start));
    checks.expect(holds(keys, {std::string(1, look.key)}),
                  "a look at a past deadline" + how + " collected " + keys_of(keys));
  }
}

void a_lost_picture_ends_a_sleep(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  Screen screen;
  draw_sample(screen);
  m.present(view_of(screen));
  checks.expect(!m.picture_lost(), "the picture was lost right after it was presented");
  if (!out.lose_picture_later(200)) {
    checks.skip("nothing outside this machine can take its picture away");
    return;
  }
  KeyQueue keys;
  const std::int64_t start = m.now_ns();
  m.sleep_until(start + kLongWait, false, keys);
  checks.expect(m.now_ns() < start + kLongWait, "the sleep went on to its deadline after the picture was lost");
  checks.expect(m.picture_lost(), "the sleep ended, but the picture is not lost");
  m.present(view_of(screen));
  checks.expect(!m.picture_lost(), "the picture stays lost after it was presented again");
}

// --- showing ---

void present_shows_the_view_and_its_changes(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  Screen screen;
  draw_sample(screen);
  std::string seen;
  m.present(view_of(screen));
  const bool first = out.shows(view_of(screen), seen);
  checks.expect(first, "the first picture presented is not on view: " + seen);
  // A few cells change: the next present shows them, and what stayed.
  screen.set_color(12, 0);
  screen.locate(13, 20);
  screen.print_text("CHANGED", false);
  screen.set_color(0, 0);
  screen.locate(2, 3);
  screen.print_text("  ", false);
  m.present(view_of(screen));
  const bool changed = out.shows(view_of(screen), seen);
  checks.expect(changed, "the changed picture is not on view: " + seen);
}

// --- what the game waits for, and what a player feels ---

// Sleeps for keys until one comes or kLongWait has passed, showing `view`
// again each time its picture is lost meanwhile (a window's first expose).
void sleep_for_a_key(Machine& m, const View& view, KeyQueue& keys) {
  const std::int64_t deadline = m.now_ns() + kLongWait;
  while (keys.empty() && m.now_ns() < deadline) {
    if (m.picture_lost()) m.present(view);
    m.sleep_until(deadline, true, keys);
  }
}

// Told each wait of the game and a jolt, the machine takes them at once and
// keeps the rest of its contract: the picture on view is the view
// presented (keys of its own on view do not cover it), and a key typed is
// handed over as it was typed, whatever line or answer the game waits for.
void it_is_told_what_the_game_waits_for(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  Screen screen;
  draw_sample(screen);
  m.present(view_of(screen));
  const Awaited waits[] = {Awaited::kAnyKey, Awaited::kSkillLevel, Awaited::kJunkRows, Awaited::kEraseAnswer,
                           Awaited::kPlay,   Awaited::kName,       Awaited::kYesNo,    Awaited::kNothing};
  char typed = 'a';
  for (const Awaited what : waits) {
    const std::string how = "awaiting " + std::to_string(static_cast<int>(what));
    const std::int64_t start = m.now_ns();
    m.awaiting(what);
    m.jolt(what == Awaited::kPlay ? Jolt::kRowsRemoved : Jolt::kLanding);
    checks.expect(m.now_ns() - start < kAtOnce, how + ": telling it took " + ms_of(m.now_ns() - start));
    out.type_later(typed, 100);
    KeyQueue keys;
    sleep_for_a_key(m, view_of(screen), keys);
    checks.expect(holds(keys, {std::string(1, typed)}), how + ": the key typed was handed over as " + keys_of(keys));
    std::string seen;
    checks.expect(out.shows(view_of(screen), seen), how + ": the picture on view is not the view presented: " + seen);
    ++typed;
  }
}

// A controller's south and east buttons answer a yes/no question with Y
// and N, and rotate and drop where the game waits for anything else.
void a_controller_answers_yes_or_no(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  if (!out.plug_pad()) {
    checks.skip("no game controller can be plugged into this machine here");
    return;
  }
  Screen screen;
  draw_sample(screen);
  m.present(view_of(screen));
  // The machine takes the controller in as it sleeps.
  KeyQueue none;
  m.sleep_until(m.now_ns() + 500 * kMs, false, none);
  checks.expect(none.empty(), "a controller plugged in gave " + keys_of(none));
  const struct {
    Awaited awaited;
    PadControl button;
    std::string key;
  } presses[] = {
      {Awaited::kYesNo, PadControl::kSouth, "Y"},    {Awaited::kYesNo, PadControl::kEast, "N"},
      {Awaited::kPlay, PadControl::kSouth, keys::kUp}, {Awaited::kPlay, PadControl::kEast, keys::kSpace},
      {Awaited::kEraseAnswer, PadControl::kEast, "N"},
  };
  for (const auto& p : presses) {
    m.awaiting(p.awaited);
    out.press_pad_later(p.button, 100);
    KeyQueue keys;
    sleep_for_a_key(m, view_of(screen), keys);
    // Let go, and nothing more comes (no repeat: a rotate held this briefly
    // gives one key).
    m.sleep_until(m.now_ns() + 300 * kMs, false, keys);
    checks.expect(holds(keys, {p.key}), "awaiting " + std::to_string(static_cast<int>(p.awaited)) + ", button " +
                                           std::to_string(static_cast<int>(p.button)) + " gave " + keys_of(keys));
  }
}

// What is beside the picture once `awaited` holds of it, looking again for
// a while (a display server takes a moment); what was seen last otherwise.
std::optional<std::string> beside_once(Outside& out, const std::function<bool(const std::string&)>& awaited) {
  std::optional<std::string> seen = out.beside_the_picture();
  for (int tries = 0; seen && !awaited(*seen) && tries < 40; ++tries) {
    out.pause(50);
    seen = out.beside_the_picture();
  }
  return seen;
}

// A status line goes beside the picture, never on it, and taking it away
// gives back what was there before; told again, it comes again.
void a_status_line_stays_beside_the_picture(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  Screen screen;
  draw_sample(screen);
  m.present(view_of(screen));
  const std::optional<std::string> before = out.beside_the_picture();
  const std::string line = "the seam's own status line";
  const auto holds_line = [&](const std::string& seen) { return seen.find(line) != std::string::npos; };
  const auto as_before = [&](const std::string& seen) { return before && seen == *before; };
  for (int round = 1; round <= 2; ++round) {
    const std::string when = round == 1 ? "" : " again";
    std::string seen;
    m.show_status(line);
    checks.expect(out.shows(view_of(screen), seen), "showing a status line" + when + " changed the picture: " + seen);
    const std::optional<std::string> during = beside_once(out, holds_line);
    m.show_status("");
    checks.expect(out.shows(view_of(screen), seen),
                  "taking the status line away" + when + " changed the picture: " + seen);
    const std::optional<std::string> after = beside_once(out, as_before);
    if (!before || !during || !after) {
      checks.skip("nothing outside this machine can look beside its picture");
      return;
    }
    checks.expect(holds_line(*during), "beside the picture" + when + " is '" + *during + "', not the status line");
    checks.expect(as_before(*after),
                  "taking the status line away" + when + " left '" + *after + "' where '" + *before + "' was");
  }
}

// --- sound ---

void a_tone_sounds_without_waiting(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  Tone tone;
  tone.freq_hz = 440;
  tone.ticks = 18;  // about a second
  tone.start_ns = m.now_ns();
  tone.end_ns = tone.start_ns + ticks_to_ns(tone.ticks);
  m.sound(tone);
  const std::int64_t after = m.now_ns();
  checks.expect(after - tone.start_ns < (tone.end_ns - tone.start_ns) / 2,
                "sound() waited " + ms_of(after - tone.start_ns) + " of a tone of " +
                    ms_of(tone.end_ns - tone.start_ns));
  KeyQueue keys;
  m.sleep_until(tone.end_ns + 500 * kMs, false, keys);
  const double heard = out.heard_hz();
  checks.expect(std::abs(heard - tone.freq_hz) < tone.freq_hz * 0.03,
                "a tone of 440 Hz was heard at " + std::to_string(heard) + " Hz");
}

// --- the file ---

void a_file_is_read_as_it_was_last_replaced(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  const std::string name = out.file_name();
  checks.expect(m.read_file(name).status == StoredFile::Status::kMissing, "a file never written does not read as missing");

  std::string every_byte;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  const struct {
    const char* what;
    std::string bytes;
  } writes[] = {
      {"every byte value", every_byte},
      {"a shorter file", "10,\"ZOE\"\r\n"},
      {"an empty file", ""},
      {"a file longer than a read takes", std::string(Machine::kReadLimit + 100, 'H')},
  };
  for (const auto& w : writes) {
    std::string reason;
    checks.expect(m.replace_file(name, w.bytes, reason), std::string(w.what) + " could not be written: " + reason);
    const StoredFile file = m.read_file(name);
    const bool longer = w.bytes.size() > Machine::kReadLimit;
    checks.expect(file.status == StoredFile::Status::kRead, std::string(w.what) + " does not read back");
    checks.expect(file.bytes == w.bytes.substr(0, Machine::kReadLimit),
                  std::string(w.what) + " reads back as " + std::to_string(file.bytes.size()) + " other bytes");
    checks.expect(file.cut == longer, std::string(w.what) + (longer ? " is not told cut" : " is told cut"));
  }
}

// An update is handed what the file holds at that moment and leaves
// exactly what it works out from it: nothing changed when it says so.
void an_update_builds_on_what_the_file_holds(Outside& out, Checks& checks) {
  Machine& m = out.machine();
  const std::string name = out.file_name();
  const struct {
    const char* what;
    StoredFile::Status seen;         // what the update must be handed
    std::string seen_bytes;
    std::optional<std::string> new_bytes;
    std::string left;                // what the file reads as afterwards
  } steps[] = {
      {"a missing file", StoredFile::Status::kMissing, "", std::string("1,\"A\"\r\n"), "1,\"A\"\r\n"},
      {"the file it made", StoredFile::Status::kRead, "1,\"A\"\r\n", std::string("2,\"B\"\r\n1,\"A\"\r\n"),
       "2,\"B\"\r\n1,\"A\"\r\n"},
      {"a file left as it is", StoredFile::Status::kRead, "2,\"B\"\r\n1,\"A\"\r\n", std::nullopt,
       "2,\"B\"\r\n1,\"A\"\r\n"},
  };
  for (const auto& step : steps) {
    int calls = 0;
    std::string reason;
    const bool ok = m.update_file(
        name,
        [&](const StoredFile& now) {
          ++calls;
          checks.expect(now.status == step.seen && now.bytes == step.seen_bytes,
                        std::string(step.what) + ": the update was handed " + std::to_string(now.bytes.size()) +
                            " other bytes");
          return step.new_bytes;
        },
        reason);
    checks.expect(ok, std::string(step.what) + " could not be updated: " + reason);
    checks.expect(calls == 1, std::string(step.what) + ": the update was called " + std::to_string(calls) + " times");
    const StoredFile file = m.read_file(name);
    checks.expect(file.status == StoredFile::Status::kRead && file.bytes == step.left,
                  std::string(step.what) + " reads back as " + std::to_string(file.bytes.size()) + " other bytes");
  }
}

}  // namespace

std::string Checks::summary() const {
  if (!failures_.empty()) {
    std::string out;
    for (const std::string& f : failures_) out += (out.empty() ? "" : "; ") + f;
    return out;
  }
  return skipped_.empty() ? "passed" : "skipped: " + skipped_;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"SleepsToItsDeadline", sleeps_to_its_deadline},
      {"AKeyEndsASleepForKeys", a_key_ends_a_sleep_for_keys},
      {"AKeyAlreadyHeldEndsItAtOnce", a_key_already_held_ends_it_at_once},
      {"AKeyIsKeptThroughASleepForTime", a_key_is_kept_through_a_sleep_for_time},
      {"ADeadlinePastCollectsTheKeysAtOnce", a_deadline_past_collects_the_keys_at_once},
      {"ALostPictureEndsASleep", a_lost_picture_ends_a_sleep},
      {"PresentShowsTheViewAndItsChanges", present_shows_the_view_and_its_changes},
      {"AStatusLineStaysBesideThePicture", a_status_line_stays_beside_the_picture},
      {"ItIsToldWhatTheGameWaitsFor", it_is_told_what_the_game_waits_for},
      {"AControllerAnswersYesOrNo", a_controller_answers_yes_or_no},
      {"AToneSoundsWithoutWaiting", a_tone_sounds_without_waiting},
      {"AFileIsReadAsItWasLastReplaced", a_file_is_read_as_it_was_last_replaced},
      {"AnUpdateBuildsOnWhatTheFileHolds", an_update_builds_on_what_the_file_holds},
  };
  return all;
}

const Case* find_case(std::string_view name) {
  for (const Case& c : cases())
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace vx::seam
