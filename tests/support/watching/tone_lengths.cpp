#include "tone_lengths.h"

#include <cmath>
#include <cstdlib>

namespace vx::testing {

namespace {

struct Crossing {
  double at;  // in samples, interpolated
  bool up;
};

struct Group {
  std::size_t first, last;  // crossing indexes
  double half;              // half period in samples
  double start;             // the tone's start in samples
};

}  // namespace

std::vector<MeasuredTone> measure_tones(const std::vector<std::int16_t>& samples, int sample_rate) {
  // Crossings with a little hysteresis, so that the ripple of a band-limited
  // edge does not count twice.
  int peak = 0;
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  const double threshold = peak / 8.0;
  std::vector<Crossing> crossings;
  int side = 0;  // -1 low, +1 high, 0 not yet known
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double a = samples[i - 1], b = samples[i];
    if (b > threshold) {
      if (side < 0) {
        // Find the zero crossing just before i.
        std::size_t j = i;
        while (j > 0 && samples[j - 1] > 0) --j;
        const double lo = samples[j > 0 ? j - 1 : 0], hi = samples[j];
        const double at = (j > 0 && hi != lo) ? static_cast<double>(j - 1) + (-lo) / (hi - lo) : static_cast<double>(j);
        crossings.push_back({at, true});
      }
      side = 1;
    } else if (b < -threshold) {
      if (side > 0) {
        std::size_t j = i;
        while (j > 0 && samples[j - 1] < 0) --j;
        const double hi = samples[j > 0 ? j - 1 : 0], lo = samples[j];
        const double at = (j > 0 && hi != lo) ? static_cast<double>(j - 1) + hi / (hi - lo) : static_cast<double>(j);
        crossings.push_back({at, false});
      }
      side = -1;
    }
    (void)a;
  }

  // Runs of evenly spaced crossings.
  std::vector<Group> groups;
  std::size_t i = 0;
  while (i + 2 < crossings.size()) {
    const double h = crossings[i + 1].at - crossings[i].at;
    std::size_t j = i + 1;
    double sum = h;
    while (j + 1 < crossings.size()) {
      const double d = crossings[j + 1].at - crossings[j].at;
      const double mean = sum / static_cast<double>(j - i);
      // A pure tone spaces its crossings to a fraction of a sample.
      if (std::fabs(d - mean) > 0.002 * mean + 0.25) break;
      sum += d;
      ++j;
    }
    if (j - i >= 3) {
      const double half = sum / static_cast<double>(j - i);
      // Each crossing gives the tone's start: an upward one lies an even
      // number of half periods after it, a downward one an odd number.
      const Crossing& c0 = crossings[i];
      const double guess = c0.up ? c0.at : c0.at - half;
      double total = 0;
      for (std::size_t k = i; k <= j; ++k) {
        const double n = std::round((crossings[k].at - guess) / half);
        total += crossings[k].at - n * half;
      }
      groups.push_back({i, j, half, total / static_cast<double>(j - i + 1)});
      i = j;
    } else {
      ++i;
    }
  }

  std::vector<MeasuredTone> tones;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    MeasuredTone t{};
    t.freq_hz = sample_rate / (2.0 * groups[g].half);
    t.start_s = groups[g].start / sample_rate;
    // Back to back: the next tone begins within a period or two of this
    // one's last crossing.
    if (g + 1 < groups.size()) {
      const double gap = crossings[groups[g + 1].first].at - crossings[groups[g].last].at;
      if (gap <= 2.0 * (groups[g].half + groups[g + 1].half) + 2.0)
        t.length_s = (groups[g + 1].start - groups[g].start) / sample_rate;
    }
    tones.push_back(t);
  }
  return tones;
}

}  // namespace vx::testing
