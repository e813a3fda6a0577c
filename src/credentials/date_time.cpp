#include "credentials/date_time.h"

#include <chrono>

namespace pkigen::credentials {

namespace {
constexpr std::int64_t secondsPerDay = 86'400;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
}  // namespace

DateTime utcDateTime(std::int64_t seconds, std::int64_t nanosecond) {
  using namespace std::chrono;
  const std::int64_t days = floorDiv(seconds, secondsPerDay);
  const std::int64_t secondOfDay = seconds - days * secondsPerDay;
  const year_month_day date{sys_days{std::chrono::days{days}}};
  return DateTime{
      static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()),
      static_cast<unsigned>(date.day()),
      secondOfDay / 3600,
      secondOfDay / 60 % 60,
      secondOfDay % 60,
      nanosecond,
  };
}

std::int64_t secondsSinceEpoch(const DateTime& time) {
  using namespace std::chrono;
  const year_month_day date{year{static_cast<int>(time.year)}, month{static_cast<unsigned>(time.month)},
                            day{static_cast<unsigned>(time.day)}};
  const std::int64_t days = sys_days{date}.time_since_epoch().count();
  return days * secondsPerDay + time.hour * 3600 + time.minute * 60 + time.second;
}

}  // namespace pkigen::credentials
