#pragma once
// The speaker's sound: a band-limited square wave at each queued tone's
// frequency, tones back to back, silence when none is queued. Pure: it only
// fills sample buffers, so it is tested without any audio device.
//
// Each tone starts at phase 0 (the high half first) at its exact place in
// time: a tone of n ticks lasts n x 65536/1193182 s, and the places of tones
// that follow one another are counted from the start of their run in whole
// ticks, so no rounding builds up however many tones are played. Every jump of
// the wave (its half-period edges and the tone boundaries) is drawn as a
// windowed-sinc band-limited step placed at its fractional sample position,
// which keeps the aliases of even a 10 kHz tone far below hearing. The step
// is centred on the edge, so the output runs kLatencySamples behind.
//
// Not thread-safe: a caller that queues from one thread and renders from
// another holds a lock around both (SDL_LockAudioDevice does).

#include <cstddef>
#include <cstdint>
#include <deque>

namespace vx {

class SquareSynth {
 public:
  // Half the length of the band-limited step: each edge is heard this many
  // samples after its place in time.
  static constexpr int kLatencySamples = 32;

  explicit SquareSynth(int sample_rate, float amplitude = 0.2f);

  // Queue a tone lasting `ticks` clock ticks; it starts when the tones
  // already queued have finished, or at the next rendered sample when idle.
  // A tone at or above half the sample rate (or not a positive frequency)
  // keeps its time in silence. Fewer than one tick counts as one.
  //
  // A tone that starts a run (nothing sounding) may be `over_ns` nanoseconds
  // into its time already, as when an output opens after it was due: it is
  // heard from that point of its wave on, at the phase the wave has there,
  // and ends, as the tones after it start, where they would have had it
  // begun on time. A tone that follows another ignores `over_ns`; a run
  // queued so late that its first tone is over comes in with the next one.
  void queue(double freq_hz, std::int64_t ticks, std::int64_t over_ns = 0);

  // Fill `out` with the next `count` mono samples.
  void render(std::int16_t* out, std::size_t count);

  // True when no tone is queued or sounding and the last edge has died away.
  bool idle() const;
  int sample_rate() const { return sample_rate_; }

  // Samples rendered so far.
  std::int64_t rendered() const { return out_pos_; }

 private:
  static constexpr int kRing = 128;  // > 2 x kLatencySamples + 1, a power of two

  struct Pending {
    double freq_hz;
    std::int64_t ticks;
    std::int64_t over_samples;  // of a tone that starts a run: how far in it is heard first
  };

  void start_run();
  void begin_tone(const Pending& tone, double start_frac);
  void finish_tone();
  void produce_edges(std::int64_t limit);
  void add_edge(double rel, double step);
  // The run's time after `ticks` ticks, as a whole sample and a fraction.
  void boundary(std::int64_t ticks, std::int64_t& whole, double& frac) const;

  int sample_rate_;
  double amplitude_;
  const float* step_table_;  // the band-limited step, shared

  std::deque<Pending> pending_;
  bool sounding_ = false;

  // The current run of back-to-back tones, in output samples.
  std::int64_t run_origin_ = 0;
  std::int64_t heard_from_ = 0;  // the run's first sample that sounds (after run_origin_ when late)
  std::int64_t run_ticks_ = 0;  // ticks up to the end of the current tone

  // The current tone, in samples relative to the whole sample tone_base_.
  std::int64_t tone_base_ = 0;
  double tone_start_ = 0;  // fraction of a sample after tone_base_
  double tone_end_ = 0;
  double half_period_ = 0;
  std::int64_t next_flip_ = 1;
  bool audible_ = false;

  double edge_level_ = 0;  // the wave's level after the edges produced so far
  double out_level_ = 0;   // the wave's level at the next output sample
  double residual_[kRing] = {};  // band-limiting corrections per sample
  double jump_[kRing] = {};      // level changes taking effect at a sample
  std::int64_t out_pos_ = 0;     // the next sample to render
  std::int64_t settle_at_ = 0;   // from here on the last edge is silent
};

}  // namespace vx
