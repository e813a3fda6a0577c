#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "configuration/descriptions.h"
#include "credentials/certificate.h"
#include "credentials/date_time.h"
#include "credentials/rsa_keys.h"
#include "driver/clock.h"

namespace pkigen::driver {

// The UTC date and time of day of a clock reading, its nanoseconds kept.
credentials::DateTime currentDateTime(const ClockReading& reading);

// 60 seconds before now, nanoseconds unchanged. Raises UserError(validityStartMessage(now))
// when the result has no certificate encoding.
credentials::DateTime validityNotBefore(const credentials::DateTime& now);

// The date moved by expiryDays calendar days (backwards when negative), the time of day kept.
// Raises UserError(validityEndMessage(expiryDays)) when the result has no certificate encoding.
credentials::DateTime validityNotAfter(const credentials::DateTime& now, std::int64_t expiryDays);

// The years a certificate time can stand for unambiguously. A GeneralizedTime has four year
// digits, so 9999 is the last. Peers read a UTCTime's two digits as 1950 to 2049, so a date
// before 1950, written as a UTCTime, would be read a century later: an expired certificate
// would look valid. Such ends are refused rather than written.
inline constexpr std::int64_t firstEncodableYear = 1950;
inline constexpr std::int64_t lastEncodableYear = 9999;

// True when a validity that starts now (60 seconds before it) starts within the encodable years.
bool validityStartEncodable(const credentials::DateTime& now);

// "the clock reads <now>: a certificate made now would be valid from <start>, outside the
// years 1950 to 9999", since the clock reading alone is the cause.
std::string validityStartMessage(const credentials::DateTime& now);

// True when the validity of expiryDays days from today ends within the encodable years.
bool validityEndEncodable(const credentials::DateTime& today, std::int64_t expiryDays);

// "expiryDays puts the end of validity outside the years 1950 to 9999: <expiryDays>".
std::string validityEndMessage(std::int64_t expiryDays);

// Runs the description's key-pair operation, then reads the clock once, fills in the
// certificate and signs it with descSigningKey. Returns the subject's private key beside
// the signed certificate. Only descConfiguration's certExpiryDays, descSerial, descExtensions,
// descIssuerDN, descSubjectDN, descKeyPair and descSigningKey are read; where the files go
// and how the result is checked are the caller's.
std::pair<credentials::PrivateKey, credentials::SignedCertificate> genCertificate(
    const configuration::CertDescription& description);

}  // namespace pkigen::driver
