#pragma once

#include "configuration/tls_configuration.h"

namespace pkigen::driver {

// Refuses, before any key exists, a configuration whose expiryDays (ca, server, then each
// client in order) would end a certificate's validity outside the encodable years when counted
// from today's date (one clock reading): UserError "Error in <path>: <validityEndMessage>" for
// the first such value, with the path as decoding failures render it.
void refuseUnencodableValidity(const configuration::TLSConfiguration& configuration);

}  // namespace pkigen::driver
