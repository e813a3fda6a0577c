/*
 * Builds DER encodings as byte vectors, each one a complete tag, length and content made by tlv,
 * which puts the octets from length in front of the content. The scalar encoders format their
 * content and call tlv. seq, set and the context-specific forms concatenate children that are
 * already encoded and wrap them once. The time forms share a two-digit writer, and time picks the
 * year form.
 */
#include "credentials/der.h"


namespace pkigen::credentials::der {

namespace {
// Writes the last two decimal digits of value, so 2049 gives "49"; generalizedTime calls it twice
// to write the whole year.
Bytes twoDigits(Bytes out, std::int64_t value) {
  out.push_back(static_cast<std::uint8_t>('0' + value / 10 % 10));
  out.push_back(static_cast<std::uint8_t>('0' + value % 10));
  return out;
}

// MMDDHHMMSSZ, shared by both time forms.
Bytes monthToSecond(Bytes out, const DateTime& t) {
  for (std::int64_t field : {t.month, t.day, t.hour, t.minute, t.second}) out = twoDigits(std::move(out), field);
  out.push_back('Z');
  return out;
}

Bytes constructed(std::uint8_t tag, const std::vector<Bytes>& elements) { return tlv(tag, concat(elements)); }
}  // namespace

Bytes length(std::size_t n) {
  if (n < 0x80) return {static_cast<std::uint8_t>(n)};
  Bytes octets;
  // Emits the bytes of n most significant first, with no leading zero byte: 300 gives 01 2C, so
  // its length octets read 82 01 2C.
  for (; n > 0; n >>= 8) octets.insert(octets.begin(), static_cast<std::uint8_t>(n & 0xFF));
  octets.insert(octets.begin(), static_cast<std::uint8_t>(0x80 + octets.size()));
  return octets;
}

Bytes tlv(std::uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  append(out, length(content.size()));
  append(out, content);
  return out;
}

Bytes integer(const mpz_class& value) {
  // One spare leading byte plus the count from mpz_sizeinbase. For zero, mpz_export writes
  // nothing, which leaves the single 00.
  Bytes content(mpz_sizeinbase(value.get_mpz_t(), 256) + 1);
  std::size_t written = 0;
  mpz_export(content.data() + 1, &written, 1, 1, 1, 0, value.get_mpz_t());
  // For 128 the export writes 80, giving 00 80 with its 00 kept; 127 gives 7F alone.
  content.resize(written + 1);
  // Keep the leading 00 only where the top bit would otherwise read as a sign; zero is 00.
  if (written > 0 && (content[1] & 0x80) == 0) content.erase(content.begin());
  return tlv(tagInteger, content);
}

Bytes integer(std::int64_t value) {
  mpz_class big;
  mpz_set_si(big.get_mpz_t(), value);
  return integer(big);
}

Bytes boolean(bool value) { return tlv(tagBoolean, {static_cast<std::uint8_t>(value ? 0xFF : 0x00)}); }

Bytes null() { return {tagNull, 0x00}; }

Bytes oid(const Oid& arcs) {
  Bytes content;
  auto base128 = [&content](std::uint64_t arc) {
    Bytes groups{static_cast<std::uint8_t>(arc & 0x7F)};
    for (arc >>= 7; arc > 0; arc >>= 7) groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (arc & 0x7F)));
    append(content, groups);
  };
  // The first two arcs share one subidentifier, 40 × first + second: 1.2.840 starts with 42. Later
  // arcs go out as base-128 groups with the high bit set on all but the last, so 840 is written 86
  // 48.
  base128(arcs.at(0) * 40 + arcs.at(1));
  for (std::size_t i = 2; i < arcs.size(); ++i) base128(arcs[i]);
  return tlv(tagOid, content);
}

Bytes bitString(const Bytes& wholeOctets) {
  // The leading 00 is the count of unused bits in the last octet.
  Bytes content{0x00};
  append(content, wholeOctets);
  return tlv(tagBitString, content);
}

Bytes octetString(const Bytes& content) { return tlv(tagOctetString, content); }

Bytes utf8String(std::string_view utf8) { return tlv(tagUtf8String, Bytes(utf8.begin(), utf8.end())); }

Bytes utcTime(const DateTime& t) { return tlv(tagUtcTime, monthToSecond(twoDigits({}, t.year % 100), t)); }

Bytes generalizedTime(const DateTime& t) {
  // The century and then the rest as two-digit pairs: 2051 gives "20" followed by "51".
  Bytes year = twoDigits(twoDigits({}, t.year / 100), t.year % 100);
  return tlv(tagGeneralizedTime, monthToSecond(std::move(year), t));
}

Bytes time(const DateTime& t) { return t.year < 2050 ? utcTime(t) : generalizedTime(t); }

Bytes seq(const std::vector<Bytes>& elements) { return constructed(tagSequence, elements); }
Bytes seq(std::initializer_list<Bytes> elements) { return seq(std::vector<Bytes>(elements)); }
Bytes set(const std::vector<Bytes>& elements) { return constructed(tagSet, elements); }
Bytes set(std::initializer_list<Bytes> elements) { return set(std::vector<Bytes>(elements)); }

Bytes contextPrimitive(unsigned n, const Bytes& content) { return tlv(static_cast<std::uint8_t>(0x80 + n), content); }

Bytes contextConstructed(unsigned n, const std::vector<Bytes>& elements) {
  return constructed(static_cast<std::uint8_t>(0xA0 + n), elements);
}
Bytes contextConstructed(unsigned n, std::initializer_list<Bytes> elements) {
  return contextConstructed(n, std::vector<Bytes>(elements));
}

Bytes concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) append(out, part);
  return out;
}

}  // namespace pkigen::credentials::der
