#pragma once
// The one table that every benchmark program prints its figures into.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vxbench {

inline void print_figure(const std::string& name, const std::string& measured, const std::string& goal,
                         bool met) {
  std::printf("%-52s %-26s %-18s %s\n", name.c_str(), measured.c_str(), goal.c_str(), met ? "met" : "MISSED");
  std::fflush(stdout);
}

inline void print_note(const std::string& name, const std::string& measured) {
  std::printf("%-52s %-26s %-18s %s\n", name.c_str(), measured.c_str(), "-", "info");
  std::fflush(stdout);
}

inline void print_failure(const std::string& name, const std::string& why) {
  std::printf("%-52s %-26s %-18s %s\n", name.c_str(), "not measured", "-", why.c_str());
  std::fflush(stdout);
}

inline std::string fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

// The value at quantile q (0..1) of the values, nearest rank.
inline double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::min<double>(static_cast<double>(v.size() - 1),
                                                           q * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace vxbench
