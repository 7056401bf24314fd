#include "console/square_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "console/clock.h"

namespace vx {

namespace {

constexpr int kHalf = SquareSynth::kLatencySamples;  // the step spans -kHalf..kHalf samples
constexpr int kPhases = 512;                         // table points per sample
constexpr int kSubsteps = 4;                         // integration steps per table point
// Cut-off of the step's low-pass filter as a fraction of the sample rate:
// the transition band of a 64-tap Kaiser window (beta 9, about 90 dB of
// stopband) ends just below half the sample rate, so whatever would fold
// back into the audible band is attenuated by the full stopband.
constexpr double kCutoff = 0.44;
constexpr double kKaiserBeta = 9.0;

double bessel_i0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 64; ++k) {
    const double f = x / (2.0 * k);
    term *= f * f;
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// The windowed-sinc impulse at x samples from its centre; `i0_beta` is
// bessel_i0(kKaiserBeta), the window's scale.
double impulse(double x, double i0_beta) {
  const double t = x / kHalf;
  if (t <= -1.0 || t >= 1.0) return 0.0;
  const double arg = 2.0 * kCutoff * x;
  const double sinc = arg == 0.0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
  const double window = bessel_i0(kKaiserBeta * std::sqrt(1.0 - t * t)) / i0_beta;
  return 2.0 * kCutoff * sinc * window;
}

constexpr std::size_t kStepPoints = 2 * kHalf * kPhases + 1;

// The band-limited unit step at x = -kHalf + i / kPhases, i = 0 .. 2 kHalf kPhases:
// the running integral of the impulse, scaled to end at exactly 1.
void make_step_table(float (&table)[kStepPoints]) {
  const double dx = 1.0 / (kPhases * kSubsteps);
  std::vector<double> integral(kStepPoints, 0.0);
  double sum = 0.0;
  const double i0_beta = bessel_i0(kKaiserBeta);
  double previous = impulse(-kHalf, i0_beta);
  for (std::size_t i = 1; i < kStepPoints; ++i) {
    for (int s = 1; s <= kSubsteps; ++s) {
      const double x = -kHalf + (static_cast<double>(i - 1) * kSubsteps + s) * dx;
      const double value = impulse(x, i0_beta);
      sum += 0.5 * (previous + value) * dx;
      previous = value;
    }
    integral[i] = sum;
  }
  for (std::size_t i = 0; i < kStepPoints; ++i) table[i] = static_cast<float>(integral[i] / sum);
  table[kStepPoints - 1] = 1.0f;
}

// Made once, by the first synthesiser, and never destroyed: an audio
// callback may still be rendering from it while the program's exit runs
// the destructors of static objects, so it is a plain array, which has none.
const float* step_table() {
  static float table[kStepPoints];
  static const bool made = (make_step_table(table), true);
  (void)made;
  return table;
}

// The band-limited step at x samples from the edge, minus the plain step.
double step_residual(const float* table, double x) {
  const double pos = (x + kHalf) * kPhases;
  double stepped = 1.0;
  if (pos <= 0.0) {
    stepped = 0.0;
  } else if (pos < static_cast<double>(kStepPoints - 1)) {
    const auto i = static_cast<std::size_t>(pos);
    const double f = pos - static_cast<double>(i);
    stepped = table[i] + f * (table[i + 1] - table[i]);
  }
  return stepped - (x >= 0.0 ? 1.0 : 0.0);
}

}  // namespace

SquareSynth::SquareSynth(int sample_rate, float amplitude)
    : sample_rate_(std::max(sample_rate, 1)),
      amplitude_(std::clamp(static_cast<double>(amplitude), 0.0, 1.0)),
      step_table_(step_table()) {}

void SquareSynth::boundary(std::int64_t ticks, std::int64_t& whole, double& frac) const {
  __extension__ typedef __int128 Wide;
  const Wide n = static_cast<Wide>(ticks) * kPeriodsPerTick * sample_rate_;
  whole = run_origin_ + static_cast<std::int64_t>(n / kPitHz);
  frac = static_cast<double>(static_cast<std::int64_t>(n % kPitHz)) / static_cast<double>(kPitHz);
}

void SquareSynth::queue(double freq_hz, std::int64_t ticks, std::int64_t over_ns) {
  // Whole samples: a part of a sample is far below what anyone hears.
  __extension__ typedef __int128 Wide;
  const std::int64_t over_samples =
      over_ns > 0 ? static_cast<std::int64_t>((static_cast<Wide>(over_ns) * sample_rate_ + 500'000'000) / 1'000'000'000)
                  : 0;
  pending_.push_back({freq_hz, std::max<std::int64_t>(ticks, 1), over_samples});
  if (!sounding_) start_run();
}

// A tone queued while nothing sounds starts a new run at the first sample
// whose edges have not been laid down yet; one already part-way through its
// time began that many samples before it, and the run counts from there.
void SquareSynth::start_run() {
  const Pending tone = pending_.front();
  pending_.pop_front();
  heard_from_ = out_pos_ + kHalf;
  run_origin_ = heard_from_ - tone.over_samples;
  run_ticks_ = 0;
  tone_base_ = run_origin_;
  begin_tone(tone, 0.0);
}

// Starts `tone` at tone_base_ + start_frac, where the previous one ended. A
// tone that began before the run could be heard comes in at heard_from_,
// at the level its wave has reached there; one over by then keeps its time
// in silence.
void SquareSynth::begin_tone(const Pending& tone, double start_frac) {
  tone_start_ = start_frac;
  run_ticks_ += tone.ticks;
  std::int64_t end_whole = 0;
  double end_frac = 0;
  boundary(run_ticks_, end_whole, end_frac);
  tone_end_ = static_cast<double>(end_whole - tone_base_) + end_frac;

  const double nyquist = 0.5 * sample_rate_;
  audible_ = tone.freq_hz > 0.0 && tone.freq_hz < nyquist;  // false for NaN too
  half_period_ = audible_ ? nyquist / tone.freq_hz : 0.0;
  next_flip_ = 1;
  const double onset = std::max(tone_start_, static_cast<double>(heard_from_ - tone_base_));
  if (onset >= tone_end_) audible_ = false;
  double level = audible_ ? amplitude_ : 0.0;
  if (audible_ && onset > tone_start_) {
    // The flips before the onset are over; an odd number of them leaves
    // the wave in its low half.
    const std::int64_t passed =
        std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil((onset - tone_start_) / half_period_)) - 1, 0);
    next_flip_ = passed + 1;
    if (passed % 2 == 1) level = -level;
  }
  if (level != edge_level_) add_edge(onset, level - edge_level_);
  edge_level_ = level;
  sounding_ = true;
}

void SquareSynth::finish_tone() {
  if (!pending_.empty()) {
    const Pending next = pending_.front();
    pending_.pop_front();
    const double whole = std::floor(tone_end_);
    const std::int64_t base = tone_base_ + static_cast<std::int64_t>(whole);
    const double frac = tone_end_ - whole;
    tone_base_ = base;
    begin_tone(next, frac);
    return;
  }
  if (edge_level_ != 0.0) add_edge(tone_end_, -edge_level_);
  edge_level_ = 0.0;
  sounding_ = false;
  settle_at_ = tone_base_ + static_cast<std::int64_t>(std::ceil(tone_end_)) + kHalf + 1;
}

// Lays down every edge placed before sample `limit`.
void SquareSynth::produce_edges(std::int64_t limit) {
  while (sounding_) {
    const double lim = static_cast<double>(limit - tone_base_);
    if (audible_) {
      const double flip = tone_start_ + static_cast<double>(next_flip_) * half_period_;
      if (flip < tone_end_) {
        if (flip >= lim) return;
        add_edge(flip, -2.0 * edge_level_);
        edge_level_ = -edge_level_;
        ++next_flip_;
        continue;
      }
    }
    if (tone_end_ >= lim) return;
    finish_tone();
  }
}

// A jump of `step` at tone_base_ + rel: the plain jump from the first sample
// at or after it, plus the band-limiting correction on the samples around it.
void SquareSynth::add_edge(double rel, double step) {
  constexpr std::int64_t mask = kRing - 1;
  const std::int64_t first = tone_base_ + static_cast<std::int64_t>(std::ceil(rel));
  if (first < out_pos_) {
    out_level_ += step;  // cannot happen while edges are laid down in time
  } else {
    jump_[first & mask] += step;
  }
  const std::int64_t lo = std::max(out_pos_, tone_base_ + static_cast<std::int64_t>(std::floor(rel)) - kHalf + 1);
  const std::int64_t hi = tone_base_ + static_cast<std::int64_t>(std::ceil(rel)) + kHalf - 1;
  for (std::int64_t k = lo; k <= hi; ++k) {
    const double x = static_cast<double>(k - tone_base_) - rel;
    residual_[k & mask] += step * step_residual(step_table_, x);
  }
}

void SquareSynth::render(std::int16_t* out, std::size_t count) {
  constexpr std::int64_t mask = kRing - 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (!sounding_ && out_pos_ >= settle_at_) {
      // Nothing left to sound: the rest of the buffer is silence.
      out_level_ = 0.0;
      std::fill(out + i, out + count, std::int16_t{0});
      out_pos_ += static_cast<std::int64_t>(count - i);
      return;
    }
    produce_edges(out_pos_ + kHalf);
    const std::int64_t slot = out_pos_ & mask;
    out_level_ += jump_[slot];
    const double y = out_level_ + residual_[slot];
    jump_[slot] = 0.0;
    residual_[slot] = 0.0;
    const double scaled = std::clamp(std::nearbyint(y * 32767.0), -32768.0, 32767.0);
    out[i] = static_cast<std::int16_t>(scaled);
    ++out_pos_;
  }
}

bool SquareSynth::idle() const { return !sounding_ && pending_.empty() && out_pos_ >= settle_at_; }

}  // namespace vx
