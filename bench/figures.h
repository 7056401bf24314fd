#pragma once
// The one table that every benchmark program prints its figures into.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vxbench {

// One row of the table, printed and flushed at once, so that each figure
// shows as soon as it is measured, also through a pipe. A text wider than
// its column pushes the rest of its row to the right; the names are kept
// short enough that none is.
inline constexpr int kFigureWidth = 62;
inline constexpr int kMeasuredWidth = 30;
inline constexpr int kGoalWidth = 18;

inline void print_row(const std::string& name, const std::string& measured, const std::string& goal,
                      const std::string& verdict) {
  std::printf("%-*s %-*s %-*s %s\n", kFigureWidth, name.c_str(), kMeasuredWidth, measured.c_str(), kGoalWidth,
              goal.c_str(), verdict.c_str());
  std::fflush(stdout);
}

inline void print_header() { print_row("Figure", "Measured", "Goal", "Verdict"); }

inline void print_figure(const std::string& name, const std::string& measured, const std::string& goal,
                         bool met) {
  print_row(name, measured, goal, met ? "met" : "MISSED");
}

inline void print_note(const std::string& name, const std::string& measured) {
  print_row(name, measured, "-", "info");
}

inline void print_failure(const std::string& name, const std::string& why) {
  print_row(name, "not measured", "-", why);
}

// The arguments after the program's name, less "--no-header"; the table's
// header is printed first unless that flag says a program before this one
// printed it already.
inline std::vector<std::string> start_table(int argc, char** argv) {
  std::vector<std::string> args;
  bool header = true;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-header") header = false;
    else args.emplace_back(argv[i]);
  }
  if (header) print_header();
  return args;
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
