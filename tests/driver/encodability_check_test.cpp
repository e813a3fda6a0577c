/*
 * Tests refuseUnencodableConfiguration, which throws a UserError naming the first entry that
 * cannot be written into a certificate. Such an entry is an expiry that ends outside the years
 * 1950 to 9999, a server altDNS name outside ASCII, or a clock that puts the start of validity
 * outside that range. The helpers build a configuration with chosen expiries and names, fix the
 * clock at 2024-06-15 with ScopedClock during one call, and turn the outcome into an optional
 * message. The checks run in order: the clock, then the CA expiry, the server expiry, the server
 * names and the clients in turn.
 */
#include "driver/encodability_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "credentials/failures.h"
#include "driver/clock.h"

namespace pkigen::driver {
namespace {

// The extremes check that the largest and smallest day counts are refused with their value as
// given.
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
// From 2024-06-15 to 9999-12-31 and to 1950-01-01.
constexpr std::int64_t daysToLastEncodable = 2913007;
constexpr std::int64_t daysToFirstEncodable = -27194;

// One client is made per element of clients, each with that expiry, and the server's names default
// to "localhost".
configuration::TLSConfiguration withExpiries(std::int64_t ca, std::int64_t server, std::vector<std::int64_t> clients,
                                             std::vector<std::string> altDNS = {"localhost"}) {
  configuration::TLSConfiguration configuration{
      .tlsCa = {"Org", "ca", ca},
      .tlsServer = {{"Org", "server", server}, std::move(altDNS)},
      .tlsClients = {},
  };
  for (std::int64_t days : clients) configuration.tlsClients.push_back({"Org", "client", days});
  return configuration;
}

// The message of the refusal, or nothing when the configuration is accepted on 2024-06-15.
std::optional<std::string> refusal(const configuration::TLSConfiguration& configuration) {
  // The clock holds this reading only while clock lives, so every call of refusal counts from the
  // same date.
  ScopedClock clock{[] { return ClockReading{1718442000, 0}; }};  // 2024-06-15 09:00:00
  try {
    refuseUnencodableConfiguration(configuration);
    return std::nullopt;
  } catch (const credentials::UserError& error) {
    return error.message();
  }
}

std::string message(const std::string& path, std::int64_t days) {
  return "Error in " + path + ": expiryDays puts the end of validity outside the years 1950 to 9999: " +
         std::to_string(days);
}

TEST(RefuseUnencodableConfiguration, AcceptsEveryEndFrom1950To9999) {
  // Both edges are accepted, as are zero and negative expiries; the server takes the earliest
  // edge.
  EXPECT_EQ(refusal(withExpiries(daysToLastEncodable, daysToFirstEncodable, {0, -1, 36500})), std::nullopt);
}

TEST(RefuseUnencodableConfiguration, NamesThePathAndValueOfTheFirstRefusedExpiry) {
  struct Case {
    configuration::TLSConfiguration configuration;
    std::optional<std::string> expected;
  };
  // Only one refusal is reported per configuration. In the third case clients[1] is named although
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

std::string nonAscii(const std::string& path, const std::string& quoted) {
  return "Error in " + path + ": altDNS entry " + quoted +
         " is not ASCII: an international name must be written in its ASCII (xn--) form";
}

// A dNSName is an IA5String; writing the low byte of each character would name another host.
TEST(RefuseUnencodableConfiguration, NamesTheFirstAltDnsEntryOutsideAscii) {
  struct Case {
    std::vector<std::string> altDNS;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{"localhost", "b\u00FCcher.example"}, nonAscii("$.server[1]", "\"b\\252cher.example\"")},
      {{"\u4F8B.example", "\u00E3.example"}, nonAscii("$.server[0]", "\"\\20363.example\"")},
      {{"::1", "\u01E3.example"}, nonAscii("$.server[1]", "\"\\483.example\"")},
      // ASCII stays as written: no DNS syntax check, no change of case, control characters too.
      {{"xn--bcher-kva.example", "Upper.EXAMPLE", "*.x", "with blank", "\x7F", ""}, std::nullopt},
  };
  // Each case uses valid expiries, so only the names can be refused.
  for (const Case& c : cases) EXPECT_EQ(refusal(withExpiries(365, 365, {}, c.altDNS)), c.expected);
  // In the order of the configuration: the server's expiry, then its names, then the clients.
  EXPECT_EQ(refusal(withExpiries(365, int64Max, {}, {"\u00FC"})), message("$.server.expiryDays", int64Max));
  // With a valid server expiry, the name is refused before the client's expiry.
  EXPECT_EQ(refusal(withExpiries(365, 365, {int64Max}, {"\u00FC"})), nonAscii("$.server[0]", "\"\\252\""));
}

TEST(RefuseUnencodableConfiguration, RefusesAClockThatPutsTheStartOfValidityOutside1950To9999) {
  // 1950-01-01T00:00:10Z: the not-before time, a minute earlier, would read as 2049.
  const ScopedClock early{[] { return ClockReading{-631151990, 0}; }};
  try {
    refuseUnencodableConfiguration(withExpiries(365, 365, {}));
    ADD_FAILURE() << "accepted a clock in 1950";
  } catch (const credentials::UserError& error) {
    EXPECT_EQ(error.message(),
              "the clock reads 1950-01-01T00:00:10Z: a certificate made now would be valid from "
              "1949-12-31T23:59:10Z, outside the years 1950 to 9999");
  }
  // The clock comes before any entry of the file.
  try {
    // Every entry here is also refusable, yet the clock is reported.
    refuseUnencodableConfiguration(withExpiries(int64Max, 365, {}, {"\u00FC"}));
    ADD_FAILURE() << "accepted a clock in 1950";
  } catch (const credentials::UserError& error) {
    EXPECT_TRUE(error.message().starts_with("the clock reads ")) << error.message();
  }
  // Five minutes past the start of 1950, the start of validity falls at 00:04:00, inside the
  // range.
  const ScopedClock late{[] { return ClockReading{-631151700, 0}; }};  // 1950-01-01T00:05:00Z
  EXPECT_NO_THROW(refuseUnencodableConfiguration(withExpiries(365, 365, {})));
  // The other end: at 10000-01-01T00:00:59Z the start of validity is the last encodable second.
  const ScopedClock lastStart{[] { return ClockReading{253402300859, 0}; }};
  // Expiries of -1 day put the end before the start, still inside the range, and are accepted.
  EXPECT_NO_THROW(refuseUnencodableConfiguration(withExpiries(-1, -1, {})));
  // Two seconds later, the start of validity falls in the year 10000.
  const ScopedClock tooLate{[] { return ClockReading{253402300861, 0}; }};  // 10000-01-01T00:01:01Z
  try {
    refuseUnencodableConfiguration(withExpiries(-1, -1, {}));
    ADD_FAILURE() << "accepted a start of validity in the year 10000";
  } catch (const credentials::UserError& error) {
    EXPECT_EQ(error.message(),
              "the clock reads 10000-01-01T00:01:01Z: a certificate made now would be valid from "
              "10000-01-01T00:00:01Z, outside the years 1950 to 9999");
  }
}

TEST(RefuseUnencodableConfiguration, CountsFromTheDateTheClockReads) {
  // At 9999-12-31 an expiry of 0 days ends that day, while 1 day reaches the year 10000.
  ScopedClock clock{[] { return ClockReading{253402214400, 0}; }};  // 9999-12-31 00:00:00
  EXPECT_NO_THROW(refuseUnencodableConfiguration(withExpiries(0, 0, {})));
  EXPECT_THROW(refuseUnencodableConfiguration(withExpiries(1, 0, {})), credentials::UserError);
}

}  // namespace
}  // namespace pkigen::driver
