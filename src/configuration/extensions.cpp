/*
 * Builds the DER values of the X.509 extensions for the CA, the server and the clients. Each
 * extension is an OID, a criticality flag and a value made by the der helpers. caExtensions,
 * serverExtensions and clientExtensions fix the order of the extensions. Key identifiers are
 * hashed from distinguished names rather than keys. As a result, a leaf's authority key
 * identifier, built from the CA name, equals the CA's subject key identifier built from that same
 * name.
 */
#include "configuration/extensions.h"

#include <nettle/sha1.h>

#include "configuration/alt_names.h"
#include "credentials/der.h"
#include "credentials/x509.h"

namespace pkigen::configuration {

namespace {

using credentials::Bytes;
using credentials::DistinguishedName;
using credentials::ExtensionRaw;
using credentials::KeyUsageFlag;
namespace der = credentials::der;
namespace oids = credentials::oids;

constexpr bool critical = true;
constexpr bool notCritical = false;

// Key usage is always written as nine bits (two content octets, seven unused bits), the
// longest named bit being decipherOnly, even when the trailing bits are all zero.
constexpr std::uint8_t keyUsageUnusedBits = 7;
constexpr std::size_t keyUsageOctets = 2;

constexpr std::int64_t caPathLength = 0;  // the CA signs leaves only
constexpr unsigned keyIdentifierTag = 0;  // [0] keyIdentifier of AuthorityKeyIdentifier
constexpr std::size_t keyIdentifierSize = 4;

Bytes sha1(const Bytes& data) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, data.size(), data.data());
  Bytes digest(SHA1_DIGEST_SIZE);
  sha1_digest(&context, digest.size(), digest.data());
  return digest;
}

std::string lowerAsciiCapitals(std::string text) {
  for (char& c : text) {
    // Only ASCII A to Z are lowered. Any other byte, including the bytes of multi-byte UTF-8
    // characters, passes through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return text;
}

}  // namespace

Bytes keyUsageValue(const std::vector<KeyUsageFlag>& flags) {
  // The first content octet holds the unused-bit count and two zeroed octets follow, so the value
  // is 03 03 07 00 00 before any flag is set.
  Bytes content{keyUsageUnusedBits};
  content.resize(1 + keyUsageOctets, 0);
  for (KeyUsageFlag flag : flags) {
    auto bit = static_cast<unsigned>(flag);
    // Flag value n sets bit n, counted from the most significant bit of the first octet: a flag of
    // value 8 sets 0x80 in the second octet.
    content[1 + bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
  }
  return der::tlv(der::tagBitString, content);
}

ExtensionRaw caKeyUsage() {
  return {oids::keyUsage, critical, keyUsageValue({KeyUsageFlag::keyCertSign, KeyUsageFlag::cRLSign})};
}

ExtensionRaw caBasicConstraints() {
  return {oids::basicConstraints, critical, der::seq({der::boolean(true), der::integer(caPathLength)})};
}

ExtensionRaw leafKeyUsage() {
  return {oids::keyUsage, critical, keyUsageValue({KeyUsageFlag::digitalSignature, KeyUsageFlag::keyEncipherment})};
}

ExtensionRaw leafBasicConstraints() { return {oids::basicConstraints, notCritical, der::seq({der::boolean(false)})}; }

ExtensionRaw extendedKeyUsageFor(credentials::KeyPurpose purpose) {
  return {oids::extKeyUsage, notCritical, der::seq({der::oid(credentials::keyPurposeOid(purpose))})};
}

Bytes keyIdentifierInput(const DistinguishedName& name) {
  std::vector<Bytes> sets;
  for (const credentials::NameAttribute& attribute : name.attributes) {
    sets.push_back(der::set({der::seq({der::oid(attribute.type), der::utf8String(lowerAsciiCapitals(attribute.value))})}));
  }
  return der::concat(sets);
}

Bytes nameKeyIdentifier(const DistinguishedName& name) {
  Bytes digest = sha1(keyIdentifierInput(name));
  // Reverse iterators from rend() - 4 to rend() yield digest bytes 3, 2, 1, 0, which are the first
  // four bytes in reverse order.
  return Bytes(digest.rend() - keyIdentifierSize, digest.rend());
}

ExtensionRaw subjectKeyIdentifierFor(const DistinguishedName& subject) {
  return {oids::subjectKeyIdentifier, notCritical, der::octetString(nameKeyIdentifier(subject))};
}

ExtensionRaw authorityKeyIdentifierFor(const DistinguishedName& caName) {
  return {oids::authorityKeyIdentifier, notCritical,
          der::seq({der::contextPrimitive(keyIdentifierTag, nameKeyIdentifier(caName))})};
}

std::vector<ExtensionRaw> caExtensions(const DistinguishedName& caName) {
  // The CA's authority key identifier is made from its own name, so it equals its subject key
  // identifier.
  return {caKeyUsage(), caBasicConstraints(), subjectKeyIdentifierFor(caName), authorityKeyIdentifierFor(caName)};
}

std::vector<ExtensionRaw> leafExtensions(credentials::KeyPurpose purpose, const DistinguishedName& subject,
                                         const DistinguishedName& caName) {
  return {leafKeyUsage(), extendedKeyUsageFor(purpose), leafBasicConstraints(), subjectKeyIdentifierFor(subject),
          authorityKeyIdentifierFor(caName)};
}

std::vector<ExtensionRaw> serverExtensions(const std::vector<std::string>& serverAltDNS,
                                           const DistinguishedName& server, const DistinguishedName& caName) {
  // The subject alternative names extension comes first, ahead of the shared leaf extensions,
  // which fixes the byte order of the server's list.
  std::vector<ExtensionRaw> extensions{subjectAltNames(serverAltDNS)};
  for (ExtensionRaw& extension : leafExtensions(credentials::KeyPurpose::serverAuth, server, caName)) {
    extensions.push_back(std::move(extension));
  }
  return extensions;
}

std::vector<ExtensionRaw> clientExtensions(const DistinguishedName& client, const DistinguishedName& caName) {
  return leafExtensions(credentials::KeyPurpose::clientAuth, client, caName);
}

}  // namespace pkigen::configuration
