#pragma once

#include <cstdint>
#include <functional>

namespace pkigen::driver {

// One reading of the real-time (calendar) clock: whole seconds and nanoseconds since
// 1970-01-01T00:00:00Z.
struct ClockReading {
  std::int64_t seconds;
  std::int64_t nanoseconds;  // 0 to 999,999,999

  bool operator==(const ClockReading&) const = default;
};

// Reads the clock once. The status of the clock service is not examined.
ClockReading readClock();

// Replaces the clock while the value lives; for tests only.
class ScopedClock {
 public:
  using Source = std::function<ClockReading()>;
  explicit ScopedClock(Source source);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Source previous_;
};

}  // namespace pkigen::driver
