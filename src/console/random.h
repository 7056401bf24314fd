#pragma once
// The pseudo-random generator: xoshiro256** seeded through splitmix64.

#include <array>
#include <cstdint>

namespace vx {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { seed_with(seed); }
  void seed_with(std::uint64_t seed);
  std::uint64_t next();
  // Uniform in [0, 1): the top 53 bits of the next number.
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  std::array<std::uint64_t, 4> s_{};
};

}  // namespace vx
