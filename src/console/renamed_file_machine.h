#pragma once
// A machine that keeps one file under another name than the one it is given:
// `name` above is `stored_as` below, and every other name is passed on as
// it is. The game calls its high-score file by where it lives (the game's
// folder among the player's data, with --data-home) and a recording keeps
// it by its own name, HIGHSCOR, so that it replays the same wherever the
// player keeps the file, and tells no one where that is.

#include <string>
#include <utility>

#include "console/machine.h"

namespace vx {

class RenamedFileMachine : public ForwardingMachine {
 public:
  RenamedFileMachine(Machine& inner, std::string name, std::string stored_as)
      : ForwardingMachine(inner), name_(std::move(name)), stored_as_(std::move(stored_as)) {}

  StoredFile read_file(const std::string& name) override { return inner_.read_file(below(name)); }
  bool replace_file(const std::string& name, std::string_view bytes, std::string& reason) override {
    return inner_.replace_file(below(name), bytes, reason);
  }
  bool update_file(const std::string& name, const FileUpdate& update, std::string& reason) override {
    return inner_.update_file(below(name), update, reason);
  }

 private:
  const std::string& below(const std::string& name) const { return name == name_ ? stored_as_ : name; }

  std::string name_;
  std::string stored_as_;
};

}  // namespace vx
