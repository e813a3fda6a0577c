/*
 * Reads the clock once and passes that same reading to every expiry check, so all ends count from
 * one date. Failures tied to an entry go through failDecoding with a DecodePath built from the
 * configuration's field labels, so they render as decoding errors do.
 */
#include "driver/encodability_check.h"

#include "configuration/alt_names.h"
#include "configuration/decoding.h"
#include "credentials/failures.h"
#include "credentials/quoted_literal.h"
#include "credentials/utf8.h"
#include "driver/certificate_building.h"
#include "driver/clock.h"

namespace pkigen::driver {

namespace {

using configuration::DecodePath;

void refuseUnencodableEnd(const credentials::DateTime& today, const configuration::CertConfiguration& certificate,
                          const DecodePath& path) {
  // The end is refused when the date moved by certExpiryDays days falls outside 1950 to 9999; a
  // negative value moves backwards and can also fall below 1950.
  if (!validityEndEncodable(today, certificate.certExpiryDays)) {
    configuration::failDecoding(configuration::pathTo(path, configuration::certFieldLabel("certExpiryDays")),
                                validityEndMessage(certificate.certExpiryDays));
  }
}

std::string nonAsciiDnsNameMessage(const std::string& entry) {
  return "altDNS entry " + credentials::quotedLiteral(std::string_view(entry)) +
         " is not ASCII: an international name must be written in its ASCII (xn--) form";
}

}  // namespace

void refuseUnencodableConfiguration(const configuration::TLSConfiguration& configuration) {
  const credentials::DateTime now = currentDateTime(readClock());
  if (!validityStartEncodable(now)) throw credentials::UserError(validityStartMessage(now));

  const DecodePath ca{configuration::tlsFieldLabel("tlsCa")};
  const DecodePath server{configuration::tlsFieldLabel("tlsServer")};
  const DecodePath clients{configuration::tlsFieldLabel("tlsClients")};
  refuseUnencodableEnd(now, configuration.tlsCa, ca);
  refuseUnencodableEnd(now, configuration.tlsServer.serverCert, server);
  // Failures of altDNS entries stand at the server's own path, as decoding reports them.
  const std::vector<std::string>& altDNS = configuration.tlsServer.serverAltDNS;
  for (std::size_t i = 0; i < altDNS.size(); ++i) {
    // Each entry is decoded from UTF-8 and tested with fitsDnsName; the path is the server's with
    // the entry's index, so a bad second entry reports $.server[1].
    if (!configuration::fitsDnsName(credentials::decodeUtf8(altDNS[i]))) {
      configuration::failDecoding(configuration::pathTo(server, i), nonAsciiDnsNameMessage(altDNS[i]));
    }
  }
  for (std::size_t i = 0; i < configuration.tlsClients.size(); ++i) {
    // Client paths carry the client's index, as in $.clients[0].expiryDays.
    refuseUnencodableEnd(now, configuration.tlsClients[i], configuration::pathTo(clients, i));
  }
}

}  // namespace pkigen::driver
