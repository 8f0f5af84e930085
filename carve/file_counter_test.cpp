#include "carve/file_counter.h"

#include <gtest/gtest.h>

namespace {

TEST(file_counter, names_carry_through_every_digit_and_widen_past_999) {
  const struct {
    int advances;
    const char* name;
  } rows[] = {
      {0, "sound001.wav"},    {1, "sound002.wav"},     {8, "sound009.wav"},
      {9, "sound010.wav"},    {98, "sound099.wav"},    {99, "sound100.wav"},
      {108, "sound109.wav"},  {109, "sound110.wav"},   {998, "sound999.wav"},
      {999, "sound1000.wav"}, {1000, "sound1001.wav"}, {9999, "sound10000.wav"},
  };
  for (const auto& row : rows) {
    file_counter counter;
    for (int i = 0; i < row.advances; ++i) counter.advance_counter();
    EXPECT_EQ(counter.make_output_name(), row.name)
        << "after " << row.advances << " advances";
  }
}

TEST(file_counter, only_the_start_reads_as_first) {
  file_counter counter;
  EXPECT_TRUE(counter.at_first());
  EXPECT_EQ(counter.make_output_name(), "sound001.wav");
  EXPECT_TRUE(counter.at_first()) << "naming must not advance the counter";
  for (int i = 0; i < 1000; ++i) {
    counter.advance_counter();
    ASSERT_FALSE(counter.at_first()) << "after " << i + 1 << " advances";
  }
}

}  // namespace
