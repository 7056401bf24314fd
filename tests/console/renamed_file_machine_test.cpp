// A file kept under another name below: read and replaced there, every
// other name passed on as it is.

#include "console/renamed_file_machine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_console.h"

namespace vx {
namespace {

TEST(RenamedFileMachine, KeepsTheOneFileUnderItsOtherNameAndNoOtherFile) {
  TestMachine below;
  below.files["/home/kim/data/HIGHSCOR"] = "theirs";
  below.files["HIGHSCOR"] = "the current folder's";
  below.files["other"] = "other";
  RenamedFileMachine machine(below, "HIGHSCOR", "/home/kim/data/HIGHSCOR");

  const struct {
    std::string name;
    std::string reads;
  } cases[] = {
      {"HIGHSCOR", "theirs"},
      {"/home/kim/data/HIGHSCOR", "theirs"},  // the place itself is no other name
      {"other", "other"},
      {"highscor", ""},
  };
  for (const auto& c : cases) {
    const StoredFile file = machine.read_file(c.name);
    EXPECT_EQ(file.status, c.reads.empty() ? StoredFile::Status::kMissing : StoredFile::Status::kRead) << c.name;
    EXPECT_EQ(file.bytes, c.reads) << c.name;
  }

  std::string reason;
  ASSERT_TRUE(machine.replace_file("HIGHSCOR", "new", reason)) << reason;
  ASSERT_TRUE(machine.replace_file("other", "changed", reason)) << reason;
  EXPECT_EQ(below.files["/home/kim/data/HIGHSCOR"], "new");
  EXPECT_EQ(below.files["HIGHSCOR"], "the current folder's");
  EXPECT_EQ(below.files["other"], "changed");

  // An update reads and replaces the same file below.
  const auto appended = [](const StoredFile& now) { return std::optional<std::string>(now.bytes + "+"); };
  ASSERT_TRUE(machine.update_file("HIGHSCOR", appended, reason)) << reason;
  ASSERT_TRUE(machine.update_file("other", appended, reason)) << reason;
  EXPECT_EQ(below.files["/home/kim/data/HIGHSCOR"], "new+");
  EXPECT_EQ(below.files["HIGHSCOR"], "the current folder's");
  EXPECT_EQ(below.files["other"], "changed+");
}

}  // namespace
}  // namespace vx
