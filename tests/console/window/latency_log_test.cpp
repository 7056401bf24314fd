// The window's latency log, which the benchmarks read: one "key NS" or
// "present NS" line each, on disk as soon as it is written, since a run
// that is killed (or a key that presents nothing) must still leave it.

#include "console/window/latency_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "temp_folder.h"

namespace vx::window {
namespace {

using vx::testing::read_bytes;
using vx::testing::TempFolder;

TEST(LatencyLog, EachLineIsOnDiskAtOnceAndNothingWithoutAFile) {
  TempFolder dir;
  const std::string path = dir.file("latency.log");
  LatencyLog log;
  log.key(1);  // no file yet: nothing, and no harm
  // In binary, so that Windows' text mode adds no carriage returns: the
  // bytes are the log's own.
  log.start(std::fopen(path.c_str(), "wb"));
  ASSERT_EQ(read_bytes(path), "");
  log.key(12);
  EXPECT_EQ(read_bytes(path), "key 12\n");
  log.present(9'223'372'036'854'775'807);
  EXPECT_EQ(read_bytes(path), "key 12\npresent 9223372036854775807\n");
  log.close();
  log.key(5);  // closed: nothing more
  log.close();
  EXPECT_EQ(read_bytes(path), "key 12\npresent 9223372036854775807\n");
}

}  // namespace
}  // namespace vx::window
