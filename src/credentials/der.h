#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <gmpxx.h>

#include "credentials/bytes.h"
#include "credentials/date_time.h"

// A DER writer whose calls read like the ASN.1 they build:
//   der::seq({der::integer(n), der::integer(e)})
namespace pkigen::credentials::der {

using Oid = std::vector<std::uint64_t>;

// Universal tags used by the system.
inline constexpr std::uint8_t tagBoolean = 0x01;
inline constexpr std::uint8_t tagInteger = 0x02;
inline constexpr std::uint8_t tagBitString = 0x03;
inline constexpr std::uint8_t tagOctetString = 0x04;
inline constexpr std::uint8_t tagNull = 0x05;
inline constexpr std::uint8_t tagOid = 0x06;
inline constexpr std::uint8_t tagUtf8String = 0x0C;
inline constexpr std::uint8_t tagUtcTime = 0x17;
inline constexpr std::uint8_t tagGeneralizedTime = 0x18;
inline constexpr std::uint8_t tagSequence = 0x30;
inline constexpr std::uint8_t tagSet = 0x31;

// Definite-form length octets: short form below 128, else 80+k and k big-endian octets.
Bytes length(std::size_t n);

// Identifier, length and content.
Bytes tlv(std::uint8_t tag, const Bytes& content);

Bytes integer(const mpz_class& value);  // non-negative values only
Bytes integer(std::int64_t value);
Bytes boolean(bool value);
Bytes null();
Bytes oid(const Oid& arcs);
Bytes bitString(const Bytes& wholeOctets);  // no unused bits
Bytes octetString(const Bytes& content);
Bytes utf8String(std::string_view utf8);

// UTCTime from 1900 up to 2049, GeneralizedTime from 2050; nanoseconds are dropped.
Bytes utcTime(const DateTime& time);
Bytes generalizedTime(const DateTime& time);
Bytes time(const DateTime& time);

Bytes seq(const std::vector<Bytes>& elements);
Bytes seq(std::initializer_list<Bytes> elements);
Bytes set(const std::vector<Bytes>& elements);
Bytes set(std::initializer_list<Bytes> elements);

// Context-specific tags [n].
Bytes contextPrimitive(unsigned n, const Bytes& content);
Bytes contextConstructed(unsigned n, const std::vector<Bytes>& elements);
Bytes contextConstructed(unsigned n, std::initializer_list<Bytes> elements);

// Concatenation of already encoded values.
Bytes concat(const std::vector<Bytes>& parts);

}  // namespace pkigen::credentials::der
