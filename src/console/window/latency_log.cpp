/*
 * Appends timing lines to a file that the log owns once started.
 */
#include "console/window/latency_log.h"

#include <utility>

namespace vx::window {

void LatencyLog::start(std::FILE* file) {
  close();
  file_ = file;
}

void LatencyLog::close() {
  // The member is nulled first, so closing twice is harmless.
  if (file_ != nullptr) std::fclose(std::exchange(file_, nullptr));
}

void LatencyLog::line(const char* what, std::int64_t ns) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "%s %lld\n", what, static_cast<long long>(ns));
  std::fflush(file_);
}

}  // namespace vx::window
