/*
 * Tests refuseUnencodableValidity, which throws a UserError naming the first expiryDays whose end,
 * counted from the clock's date, falls outside the years 1950 to 9999. A helper builds a
 * configuration with chosen expiries, where the server always names "localhost". Another fixes the
 * clock at 2024-06-15 with ScopedClock and returns the message or nothing. The CA is checked
 * first, then the server, then the clients in order.
 */
#include "driver/expiry_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "credentials/failures.h"
#include "driver/clock.h"

namespace pkigen::driver {
namespace {

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
// From 2024-06-15 to 9999-12-31 and to 1950-01-01.
constexpr std::int64_t daysToLastEncodable = 2913007;
constexpr std::int64_t daysToFirstEncodable = -27194;

// One client is made per element of clients, each with that expiry.
configuration::TLSConfiguration withExpiries(std::int64_t ca, std::int64_t server, std::vector<std::int64_t> clients) {
  configuration::TLSConfiguration configuration{
      .tlsCa = {"Org", "ca", ca},
      .tlsServer = {{"Org", "server", server}, {"localhost"}},
      .tlsClients = {},
  };
  for (std::int64_t days : clients) configuration.tlsClients.push_back({"Org", "client", days});
  return configuration;
}

// The message of the refusal, or nothing when the configuration is accepted on 2024-06-15.
std::optional<std::string> refusal(const configuration::TLSConfiguration& configuration) {
  // The clock reading lasts only for this call, so every case counts from the same date.
  ScopedClock clock{[] { return ClockReading{1718442000, 0}; }};  // 2024-06-15 09:00:00
  try {
    refuseUnencodableValidity(configuration);
    return std::nullopt;
  } catch (const credentials::UserError& error) {
    return error.message();
  }
}

std::string message(const std::string& path, std::int64_t days) {
  return "Error in " + path + ": expiryDays puts the end of validity outside the years 1950 to 9999: " +
         std::to_string(days);
}

TEST(RefuseUnencodableValidity, AcceptsEveryEndFrom1950To9999) {
  // Both edges are accepted, and so are zero and negative expiries.
  EXPECT_EQ(refusal(withExpiries(daysToLastEncodable, daysToFirstEncodable, {0, -1, 36500})), std::nullopt);
}

TEST(RefuseUnencodableValidity, NamesThePathAndValueOfTheFirstRefusedExpiry) {
  struct Case {
    configuration::TLSConfiguration configuration;
    std::optional<std::string> expected;
  };
  // Only the first refused expiry is reported, so in the third case clients[1] is named although
  // clients[2] also fails.
  const Case cases[] = {
      {withExpiries(daysToLastEncodable + 1, 365, {}), message("$.ca.expiryDays", daysToLastEncodable + 1)},
      {withExpiries(365, daysToFirstEncodable - 1, {}), message("$.server.expiryDays", daysToFirstEncodable - 1)},
      {withExpiries(365, 365, {30, int64Max, int64Min}), message("$.clients[1].expiryDays", int64Max)},
      {withExpiries(365, 365, {30, 30, int64Min}), message("$.clients[2].expiryDays", int64Min)},
      // The CA comes first, then the server, then the clients in order.
      {withExpiries(int64Min, int64Max, {int64Max}), message("$.ca.expiryDays", int64Min)},
      {withExpiries(365, int64Max, {int64Max}), message("$.server.expiryDays", int64Max)},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.configuration), c.expected);
}

TEST(RefuseUnencodableValidity, CountsFromTheDateTheClockReads) {
  // At 9999-12-31 an expiry of 0 days ends that day, while 1 day reaches the year 10000.
  ScopedClock clock{[] { return ClockReading{253402214400, 0}; }};  // 9999-12-31 00:00:00
  EXPECT_NO_THROW(refuseUnencodableValidity(withExpiries(0, 0, {})));
  EXPECT_THROW(refuseUnencodableValidity(withExpiries(1, 0, {})), credentials::UserError);
}

}  // namespace
}  // namespace pkigen::driver
