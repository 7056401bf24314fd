#pragma once
// The pseudo-random generator: xoshiro256** seeded through splitmix64.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace vx {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { seed_with(seed); }
  void seed_with(std::uint64_t seed);
  std::uint64_t next();
  // Uniform in [0, 1): the top 53 bits of the next number, or the next of
  // the values laid out with script().
  double unit() {
    if (next_scripted_ < scripted_.size()) return scripted_[next_scripted_++];
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
  }

  // Values for unit() to give first, before the generator's own; a test
  // lays out the pieces of a game so.
  void script(std::vector<double> values) {
    scripted_ = std::move(values);
    next_scripted_ = 0;
  }

 private:
  std::array<std::uint64_t, 4> s_{};
  std::vector<double> scripted_;
  std::size_t next_scripted_ = 0;
};

}  // namespace vx
