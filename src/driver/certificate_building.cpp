/*
 * Builds and signs one certificate from a description. genCertificate takes the key pair from the
 * description and reads the clock once. The start of validity is 60 seconds before that reading,
 * and the end is expiryDays calendar days later; both must fall within the encodable years. The
 * Encodable and Message functions let a caller test a clock reading or expiryDays in advance.
 * validityNotBefore and validityNotAfter make the same tests and raise UserError with the same
 * messages. The certificate is signed with descSigningKey.
 */
#include "driver/certificate_building.h"

#include <chrono>

#include "credentials/failures.h"
#include "credentials/signing.h"
#include "credentials/x509.h"

namespace pkigen::driver {

using credentials::DateTime;

namespace {

// The not-before time lies this far before the clock reading, to allow for peers whose
// clocks run a little behind.
constexpr std::int64_t notBeforeLeadSeconds = 60;

// Days since 1970-01-01, which is day 0; earlier dates give negative numbers.
std::int64_t dayNumber(std::chrono::sys_days date) { return date.time_since_epoch().count(); }

// Going through seconds since the epoch lets utcDateTime handle any boundary crossed. For example,
// 2000-01-01T00:00:30Z becomes 1999-12-31T23:59:30Z, and the nanoseconds are kept.
DateTime startOfValidity(const DateTime& now) {
  return credentials::utcDateTime(credentials::secondsSinceEpoch(now) - notBeforeLeadSeconds, now.nanosecond);
}

// The value's digits, zeros in front up to `width`, a minus sign before them.
std::string padded(std::int64_t value, std::size_t width) {
  // With width 4, the year 5 gives "0005" and -5 gives "-0005".
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return (value < 0 ? "-" : "") + digits;
}

// 1950-01-01T00:00:10Z, whole seconds.
std::string isoText(const DateTime& time) {
  // The nanosecond field is not written.
  return padded(time.year, 4) + "-" + padded(time.month, 2) + "-" + padded(time.day, 2) + "T" + padded(time.hour, 2) +
         ":" + padded(time.minute, 2) + ":" + padded(time.second, 2) + "Z";
}

std::string encodableYearsText() {
  return "the years " + std::to_string(firstEncodableYear) + " to " + std::to_string(lastEncodableYear);
}

}  // namespace

DateTime currentDateTime(const ClockReading& reading) {
  return credentials::utcDateTime(reading.seconds, reading.nanoseconds);
}

bool validityStartEncodable(const DateTime& now) {
  // Tests the derived start, not now: a clock in the first minute of firstEncodableYear gives a
  // start in the year before it, which is rejected.
  const std::int64_t year = startOfValidity(now).year;
  return year >= firstEncodableYear && year <= lastEncodableYear;
}

std::string validityStartMessage(const DateTime& now) {
  return "the clock reads " + isoText(now) + ": a certificate made now would be valid from " +
         isoText(startOfValidity(now)) + ", outside " + encodableYearsText();
}

DateTime validityNotBefore(const DateTime& now) {
  if (!validityStartEncodable(now)) throw credentials::UserError(validityStartMessage(now));
  return startOfValidity(now);
}

bool validityEndEncodable(const DateTime& today, std::int64_t expiryDays) {
  using namespace std::chrono;
  // Compared as day-count differences, which stay small, so no value of expiryDays can overflow.
  const std::int64_t todayNumber = dayNumber(credentials::calendarDay(today));
  const std::int64_t firstDay = dayNumber(sys_days{year{firstEncodableYear} / January / 1});
  const std::int64_t lastDay = dayNumber(sys_days{year{lastEncodableYear} / December / 31});
  // Both bounds are offsets from today, so a negative expiryDays passes as long as it stays on or
  // after firstEncodableYear's first day.
  return expiryDays >= firstDay - todayNumber && expiryDays <= lastDay - todayNumber;
}

std::string validityEndMessage(std::int64_t expiryDays) {
  return "expiryDays puts the end of validity outside " + encodableYearsText() + ": " + std::to_string(expiryDays);
}

DateTime validityNotAfter(const DateTime& now, std::int64_t expiryDays) {
  if (!validityEndEncodable(now, expiryDays)) throw credentials::UserError(validityEndMessage(expiryDays));
  return credentials::onCalendarDay(credentials::calendarDay(now) + std::chrono::days{expiryDays}, now);
}

std::pair<credentials::PrivateKey, credentials::SignedCertificate> genCertificate(
    const configuration::CertDescription& description) {
  // The public half of this pair goes into the certificate and the private half is returned; the
  // signature uses a different field, descSigningKey.
  const credentials::RSAKeyPair keyPair = description.descKeyPair();
  // A single reading keeps notBefore and notAfter derived from the same instant.
  const DateTime now = currentDateTime(readClock());
  const credentials::Certificate certificate{
      credentials::x509Version3,
      mpz_class(static_cast<long>(description.descSerial)),
      credentials::signAlgRSA256,
      description.descIssuerDN,
      credentials::Validity{validityNotBefore(now), validityNotAfter(now, description.descConfiguration.certExpiryDays)},
      description.descSubjectDN,
      keyPair.publicKey,
      description.descExtensions,
  };
  return {keyPair.privateKey, credentials::signCertificate(description.descSigningKey, certificate)};
}

}  // namespace pkigen::driver
