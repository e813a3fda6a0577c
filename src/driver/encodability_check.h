#pragma once

#include "configuration/tls_configuration.h"

namespace pkigen::driver {

// Refuses, before any key exists, a run whose certificates could not be written as they would
// be made, with a UserError for the first of these:
// - a clock reading (one, taken here) whose not-before time falls outside the encodable years:
//   validityStartMessage, since the clock is the cause and no entry of the file;
// - then, in the order of the configuration (ca, server, then each client), an expiryDays that
//   would end the validity outside the encodable years counted from that reading, or a server
//   altDNS entry that cannot be a dNSName: "Error in <path>: <message>", with the path as
//   decoding failures render it ($.ca.expiryDays, $.server[1], $.clients[0].expiryDays).
void refuseUnencodableConfiguration(const configuration::TLSConfiguration& configuration);

}  // namespace pkigen::driver
