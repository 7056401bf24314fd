// The type-ahead: at most fifteen keys wait for the game, as in a PC's
// keyboard buffer, whatever floods in; the keys beyond are lost without a
// sound, and a recording holds only those the game took.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/machine.h"
#include "test_console.h"

namespace vx {
namespace {

std::string letters(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>('a' + i % 26);
  return out;
}

// Every key pending now, oldest first.
std::string drain(Console& con) {
  std::string out;
  for (std::string key = con.poll_key(); !key.empty(); key = con.poll_key()) out += key;
  return out;
}

class Journal : public KeyJournal {
 public:
  void took(const TakenKey& key) override { keys.push_back(key); }
  std::vector<TakenKey> keys;
};

TEST(KeyQueue, HoldsFifteenOldestFirstAndDropsTheRest) {
  KeyQueue q;
  int kept = 0;
  for (char c : letters(20)) kept += q.push_back(std::string(1, c));
  EXPECT_EQ(kept, 15);
  EXPECT_TRUE(q.full());
  EXPECT_EQ(q.take_front(), "a");
  // Room again for one, behind the others, across the end of the ring.
  EXPECT_TRUE(q.push_back("z"));
  EXPECT_FALSE(q.push_back("y"));
  std::string rest;
  while (!q.empty()) rest += q.take_front();
  EXPECT_EQ(rest, letters(15).substr(1) + "z");

  // A queue that feeds another keeps only the room that one has left.
  q.set_room(3);
  for (char c : letters(5)) q.push_back(std::string(1, c));
  EXPECT_EQ(q.size(), 3u);
  q.set_room(100);
  EXPECT_EQ(q.size(), 3u);
  for (char c : letters(20)) q.push_back(std::string(1, c));
  EXPECT_EQ(q.size(), KeyQueue::kCapacity);
}

TEST(KeyQueue, APasteReachesTheGameAsFifteenKeysAtMost) {
  const struct {
    const char* what;
    std::size_t pending_before;  // typed earlier and not read yet
    std::size_t pasted;
    std::string reaches;
  } cases[] = {
      {"a long paste", 0, 1000, letters(15)},
      {"a paste onto keys already waiting", 10, 10, std::string("ABCDEFGHIJ") + letters(5)},
      {"a paste that fits", 3, 5, std::string("ABC") + letters(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestConsole con;
    Journal journal;
    con.set_journal(&journal);
    con.paste(std::string("ABCDEFGHIJ").substr(0, c.pending_before));
    con.key_waiting();  // the door lets them in
    con.paste(letters(c.pasted));
    EXPECT_EQ(drain(con), c.reaches);
    EXPECT_EQ(journal.keys.size(), c.reaches.size()) << "a recording holds only the keys the game took";
    // The flood is over: what is typed now comes through.
    con.paste("Q");
    EXPECT_EQ(drain(con), "Q");
  }
}

TEST(KeyQueue, KeysTypedDuringAPauseAreHeldFifteenAtMost) {
  TestConsole con;
  // A flood during a pause of two seconds, while the game looks at no key.
  con.paste(letters(300));
  con.delay_seconds(2);
  EXPECT_EQ(drain(con), letters(15));
}

TEST(KeyQueue, ATypistIsNeverCutOffByTheLimit) {
  // Keys that come as the game reads them all reach it, however many.
  TestConsole con;
  const std::string name = letters(40) + "\r";
  con.type(name);
  EXPECT_EQ(con.read_line(""), letters(40));
}

}  // namespace
}  // namespace vx
