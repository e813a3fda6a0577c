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

TEST(DateTime, CalendarDayLeavesTheTimeOfDayOutAndOnCalendarDayKeepsIt) {
  using std::chrono::days;
  using std::chrono::sys_days;
  EXPECT_EQ(calendarDay({1970, 1, 1, 23, 59, 59, 999}), sys_days{days{0}});
  EXPECT_EQ(calendarDay({1969, 12, 31, 0, 0, 0, 0}), sys_days{days{-1}});
  EXPECT_EQ(calendarDay({2000, 3, 1, 12, 0, 0, 0}), sys_days{days{11017}});
  EXPECT_EQ(calendarDay({9999, 12, 31, 0, 0, 0, 0}), sys_days{days{2932896}});
  EXPECT_EQ(onCalendarDay(sys_days{days{-1}}, {2024, 2, 29, 1, 2, 3, 4}), (DateTime{1969, 12, 31, 1, 2, 3, 4}));
  EXPECT_EQ(onCalendarDay(sys_days{days{11016}}, {1, 1, 1, 0, 0, 0, 0}), (DateTime{2000, 2, 29, 0, 0, 0, 0}));
}

TEST(DateTime, OrdersByDateThenTimeThenNanoseconds) {
  EXPECT_LT((DateTime{2024, 1, 1, 0, 0, 0, 1}), (DateTime{2024, 1, 1, 0, 0, 0, 2}));
  EXPECT_LT((DateTime{2023, 12, 31, 23, 59, 59, 999}), (DateTime{2024, 1, 1, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace pkigen::credentials
