/*
 * Every clock read goes through one replaceable function, which is the real-time clock by default.
 * A ScopedClock installs another function, and its destructor puts back the one it displaced.
 */
#include "driver/clock.h"

#include <time.h>

#include <utility>

namespace pkigen::driver {

namespace {

ClockReading realTimeClock() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return ClockReading{static_cast<std::int64_t>(now.tv_sec), static_cast<std::int64_t>(now.tv_nsec)};
}

// The one process-wide clock; tests swap it through ScopedClock.
ScopedClock::Source& clockSource() {
  static ScopedClock::Source source = realTimeClock;
  return source;
}

}  // namespace

ClockReading readClock() { return clockSource()(); }

// std::exchange installs the new source and keeps the old one, so nested scopes restore their
// sources in reverse order.
ScopedClock::ScopedClock(Source source) : previous_(std::exchange(clockSource(), std::move(source))) {}

ScopedClock::~ScopedClock() { clockSource() = std::move(previous_); }

}  // namespace pkigen::driver
