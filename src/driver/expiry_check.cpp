/*
 * Collects every expiryDays with its path before reading the clock, then tests each against the
 * same date in configuration order. It throws for the first failure, formatted the way decoding
 * failures are.
 */
#include "driver/expiry_check.h"

#include <cstdint>
#include <vector>

#include "configuration/decoding.h"
#include "credentials/failures.h"
#include "driver/certificate_building.h"
#include "driver/clock.h"

namespace pkigen::driver {

void refuseUnencodableValidity(const configuration::TLSConfiguration& configuration) {
  struct Entry {
    configuration::DecodePath path;
    std::int64_t expiryDays;
  };
  std::vector<Entry> entries{
      {{"ca", "expiryDays"}, configuration.tlsCa.certExpiryDays},
      {{"server", "expiryDays"}, configuration.tlsServer.serverCert.certExpiryDays},
  };
  for (std::size_t i = 0; i < configuration.tlsClients.size(); ++i) {
    // Clients follow the ca and server entries, indexed from 0.
    entries.push_back({{"clients", i, "expiryDays"}, configuration.tlsClients[i].certExpiryDays});
  }

  const credentials::DateTime today = currentDateTime(readClock());
  for (const Entry& entry : entries) {
    if (!validityEndEncodable(today, entry.expiryDays)) {
      throw credentials::UserError(
          configuration::formatDecodeFailure({entry.path, validityEndMessage(entry.expiryDays)}));
    }
  }
}

}  // namespace pkigen::driver
