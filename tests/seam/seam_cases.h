#pragma once
// The contract of the seam (console/machine.h) as one set of cases, which
// every machine that runs here must pass: the in-memory one, the terminal
// on a pseudo-terminal, the window on an X server of its own and the page
// in Chromium. Each machine is plugged in by an Outside: the machine, and
// the world around it that types, takes the picture away, looks at what is
// on view, listens and keeps the files. The cases are plain code (no test
// framework), so that the same cases run in a test program, in a child on
// a pseudo-terminal and in the browser build.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/controls.h"
#include "console/machine.h"
#include "console/view.h"

namespace vx::seam {

class Outside {
 public:
  virtual ~Outside() = default;

  virtual Machine& machine() = 0;

  // `key`, a printable character, arrives from outside about `after_ms`
  // from now, as a player types it.
  virtual void type_later(char key, int after_ms) = 0;
  // Time passes outside the machine, which is not asked for anything
  // meanwhile (keys typed then wait to be read).
  virtual void pause(int ms) = 0;
  // Something outside takes the picture on view away about `after_ms` from
  // now (the terminal or the window resized, the page's replay speed
  // changed). False where nothing can.
  virtual bool lose_picture_later(int after_ms) = 0;

  // Whether what is on view outside is `view`: its characters as a terminal
  // shows them, or its pixels as the renderer draws them; `seen` tells
  // what was seen instead.
  virtual bool shows(const View& view, std::string& seen) = 0;
  // What is on view beside the picture, where a machine shows its status
  // line (a window's title, a terminal's title); nullopt where nothing
  // outside can look at such a place.
  virtual std::optional<std::string> beside_the_picture() { return std::nullopt; }

  // The pitch of what the speaker sounded last, in Hz; 0 for silence.
  virtual double heard_hz() = 0;

  // A name for a file of the case's own, where nothing is yet.
  virtual std::string file_name() = 0;

  // A game controller of the standard layout plugged into the machine for
  // the case; false where none can be (the case is then skipped).
  virtual bool plug_pad() { return false; }
  // Its button `control` pressed about `after_ms` from now, and let go a
  // moment later (at once where the machine's events wait in a queue).
  virtual void press_pad_later(PadControl control, int after_ms) {
    static_cast<void>(control);
    static_cast<void>(after_ms);
  }
};

// What a case found wrong, a line each; or why it could not run here.
class Checks {
 public:
  void expect(bool ok, const std::string& what) {
    if (!ok) failures_.push_back(what);
  }
  void skip(const std::string& why) { skipped_ = why; }
  const std::vector<std::string>& failures() const { return failures_; }
  const std::string& skipped() const { return skipped_; }
  // "passed", "skipped: why", or the failures joined by "; ".
  std::string summary() const;

 private:
  std::vector<std::string> failures_;
  std::string skipped_;
};

struct Case {
  const char* name;
  void (*run)(Outside& outside, Checks& checks);
};

// Every case, in a fixed order.
const std::vector<Case>& cases();
// The case called `name`, or null.
const Case* find_case(std::string_view name);

}  // namespace vx::seam
