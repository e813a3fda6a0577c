#include "credentials/date_time.h"

#include <gtest/gtest.h>

namespace pkigen::credentials {
namespace {

TEST(DateTime, BreaksDownAndBackAcrossEpochAndLeapDays) {
  struct Case { std::int64_t seconds; DateTime time; };
  const Case cases[] = {
      {0, {1970, 1, 1, 0, 0, 0, 0}},
      {-1, {1969, 12, 31, 23, 59, 59, 0}},
      {951782400, {2000, 2, 29, 0, 0, 0, 0}},
      {1709164800 + 3661, {2024, 2, 29, 1, 1, 1, 0}},
      {4102444800, {2100, 1, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utcDateTime(c.seconds), c.time) << c.seconds;
    EXPECT_EQ(secondsSinceEpoch(c.time), c.seconds);
  }
  EXPECT_EQ(utcDateTime(0, 123).nanosecond, 123);
}

TEST(DateTime, OrdersByDateThenTimeThenNanoseconds) {
  EXPECT_LT((DateTime{2024, 1, 1, 0, 0, 0, 1}), (DateTime{2024, 1, 1, 0, 0, 0, 2}));
  EXPECT_LT((DateTime{2023, 12, 31, 23, 59, 59, 999}), (DateTime{2024, 1, 1, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace pkigen::credentials
