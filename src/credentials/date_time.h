#pragma once

#include <chrono>
#include <compare>
#include <cstdint>

namespace pkigen::credentials {

// A UTC calendar date and time of day, without time zone or leap seconds.
// Fields compare in declaration order: date, then time of day, then nanoseconds.
struct DateTime {
  std::int64_t year;
  std::int64_t month;  // 1 = January
  std::int64_t day;    // 1-based day of the month
  std::int64_t hour;
  std::int64_t minute;
  std::int64_t second;
  std::int64_t nanosecond;

  auto operator<=>(const DateTime&) const = default;
};

// Breaks seconds since 1970-01-01T00:00:00Z down by the proleptic Gregorian calendar.
DateTime utcDateTime(std::int64_t secondsSinceEpoch, std::int64_t nanosecond = 0);

// The inverse of utcDateTime for the whole seconds (nanoseconds are ignored).
std::int64_t secondsSinceEpoch(const DateTime& time);

// The calendar day of a time, as std::chrono counts days; its time of day is left out.
std::chrono::sys_days calendarDay(const DateTime& time);

// The time of day of `time` (hour to nanosecond) on another calendar day.
DateTime onCalendarDay(std::chrono::sys_days day, const DateTime& time);

}  // namespace pkigen::credentials
