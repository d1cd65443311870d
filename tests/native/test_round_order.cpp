// The order of a round's two runs alternates, so that the bias of running
// second (bench/round_order.h) falls on both programs alike.
#include <gtest/gtest.h>

#include "bench/round_order.h"

namespace {

TEST(RoundOrder, QuillfinchAndItsReferenceTakeTurnsInRunningFirst) {
  const struct {
    int round;
    bool quillfinchFirst;
  } cases[] = {
      {0, true},
      {1, false},
      {2, true},
  };
  for (const auto& c : cases) EXPECT_EQ(bench::QuillfinchFirst(c.round), c.quillfinchFirst) << "round " << c.round;
}

}  // namespace
