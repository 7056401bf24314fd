/*
 * Stacks the optional machines the plan asks for over the real one, then runs the program on the
 * topmost and closes any recording.
 */
#include "app/session.h"

#include <utility>

#include "app/main_loop.h"

namespace vx {

// build() fills the optionals and recorder_ while top_ is initialised, so they must stay declared
// before top_, and console_, which reads replay_, after it.
Session::Session(Machine& machine, SessionPlan plan)
    : top_(build(machine, plan)), console_(top_, replay_ ? &*replay_ : nullptr), game_(console_) {
  if (recorder_ != nullptr) console_.set_journal(recorder_);
  game_.high_score_place = plan.high_score_place;
  if (!plan.high_score_problem.empty()) game_.high_score_problems.push_back(plan.high_score_problem);
}

Machine& Session::build(Machine& machine, SessionPlan& plan) {
  Machine* top = &machine;
  if (plan.high_score_place != Game::kHighScoreFile)
    top = &placed_.emplace(*top, Game::kHighScoreFile, plan.high_score_place);
  if (plan.mute) top = &muted_.emplace(*top);
  if (plan.replay) {
    // Watched faster, the replay sees a clock that runs that much faster.
    if (plan.speed != 1 || plan.speed_may_change) top = &sped_up_.emplace(*top, plan.speed);
    const auto watched = plan.replay_watched ? ReplayMachine::Watched::kByAViewer : ReplayMachine::Watched::kByNoOne;
    top = &replay_.emplace(*top, std::move(*plan.replay), watched);
  } else if (plan.recorder != nullptr) {
    // A plan with both a replay and a recorder only replays: recorder_ stays null.
    recorder_ = plan.recorder;
    top = &recording_.emplace(*top, *recorder_);
  }
  return *top;
}

void Session::run() {
  run_program(game_);
  if (recorder_ != nullptr) recorder_->end();
}

bool Session::set_speed(int speed) {
  // A replay planned at speed 1 without speed_may_change has no sped_up_, so even a valid speed
  // returns false.
  if (!sped_up_ || !SpedUpMachine::valid_speed(speed)) return false;
  sped_up_->set_speed(speed);
  return true;
}

}  // namespace vx
