// Runs a program on a disk that fails one way: every call of one system
// call, in the program and in whatever it starts, fails with an input/output
// error, as a failing disk makes it fail, and nothing else changes.
//
//   fail_call_tool CALL PROGRAM [ARGUMENTS...]     CALL: ftruncate or fsync

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../support/failing_call.h"

int main(int argc, char** argv) {
  const struct {
    const char* name;
    long call;
  } calls[] = {{"ftruncate", SYS_ftruncate}, {"fsync", SYS_fsync}};
  if (argc < 3) {
    std::fprintf(stderr, "usage: fail_call_tool ftruncate|fsync PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  for (const auto& c : calls) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    if (!vx::testing::fail_call(c.call, EIO)) {
      std::perror("fail_call_tool: seccomp");
      return 2;
    }
    ::execv(argv[2], argv + 2);
    std::perror("fail_call_tool: exec");
    return 2;
  }
  std::fprintf(stderr, "fail_call_tool: no such call to fail: %s\n", argv[1]);
  return 2;
}
