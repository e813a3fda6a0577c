/*
 * Converts between seconds since the epoch and DateTime fields through std::chrono calendar types.
 * utcDateTime splits an instant into its day and its time of day, and hands both to onCalendarDay,
 * which fills in the year, month and day. secondsSinceEpoch goes back through calendarDay and adds
 * the clock fields to the start of that day.
 */
#include "credentials/date_time.h"

namespace pkigen::credentials {

DateTime utcDateTime(std::int64_t secondsSinceEpoch, std::int64_t nanosecond) {
  using namespace std::chrono;
  const sys_seconds instant{seconds{secondsSinceEpoch}};
  // floor, not a cast, so that negative seconds land on the day before the epoch: -1 gives day
  // 1969-12-31, and the remainder of 86399 seconds reads 23:59:59.
  const sys_days day = floor<days>(instant);
  const hh_mm_ss<seconds> timeOfDay{instant - day};
  // Only the time of day of this value is read; the date comes from the day.
  const DateTime clock{0, 0, 0, timeOfDay.hours().count(), timeOfDay.minutes().count(), timeOfDay.seconds().count(),
                       nanosecond};
  return onCalendarDay(day, clock);
}

std::int64_t secondsSinceEpoch(const DateTime& time) {
  using namespace std::chrono;
  const sys_seconds instant = calendarDay(time) + hours{time.hour} + minutes{time.minute} + seconds{time.second};
  return instant.time_since_epoch().count();
}

std::chrono::sys_days calendarDay(const DateTime& time) {
  using namespace std::chrono;
  return sys_days{year_month_day{year{static_cast<int>(time.year)}, month{static_cast<unsigned>(time.month)},
                                 day{static_cast<unsigned>(time.day)}}};
}

DateTime onCalendarDay(std::chrono::sys_days day, const DateTime& time) {
  const std::chrono::year_month_day date{day};
  return DateTime{
      static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()),
      static_cast<unsigned>(date.day()),
      time.hour,
      time.minute,
      time.second,
      time.nanosecond,
  };
}

}  // namespace pkigen::credentials
