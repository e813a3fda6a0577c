/*
 * Validates one generated leaf certificate and returns every reason it fails, an empty vector
 * meaning valid. The checks run in three groups: the leaf's own properties, its validity period at
 * one fixed instant, then its issuer and signature. validateLeafCertificate collects each group's
 * reasons through a shared result. It stops after the first group that reports anything unless
 * collectAllFailures is set. Key usage and purpose checks read the raw DER of the matching
 * extension, and an extension that cannot be read denies the request. The trust store is a map
 * keyed by subject name.
 */
#include "driver/leaf_validation.h"

#include <optional>

#include "credentials/der.h"
#include "credentials/der_reader.h"
#include "credentials/signing.h"
#include "credentials/x509.h"
#include "driver/clock.h"
#include "driver/host_name_check.h"

namespace pkigen::driver {

using credentials::DateTime;
using credentials::FailedReason;
using credentials::SignedCertificate;
using Reasons = std::vector<FailedReason>;
using Kind = FailedReason::Kind;
namespace der = credentials::der;

namespace {

FailedReason reason(Kind kind) { return FailedReason{kind, {}}; }

FailedReason invalidSignature(credentials::SignatureFailure failure) {
  return FailedReason{Kind::InvalidSignature, {}, failure};
}

// Returns the first extension with the OID, so any later duplicate is ignored; the pointer refers
// into the certificate and is valid only while it lives.
const credentials::ExtensionRaw* findExtension(const credentials::Certificate& certificate,
                                               const credentials::Oid& oid) {
  for (const credentials::ExtensionRaw& extension : certificate.certExtensions) {
    if (extension.extRawOID == oid) return &extension;
  }
  return nullptr;
}

// A certificate without a keyUsage extension is not restricted; one whose extension cannot be
// read allows nothing.
bool allowsKeyUsage(const credentials::Certificate& certificate, credentials::KeyUsageFlag flag) {
  const credentials::ExtensionRaw* extension = findExtension(certificate, credentials::oids::keyUsage);
  if (extension == nullptr) return true;
  const std::optional<der::Element> bits = der::readSingle(extension->extRawContent);
  // An empty bit string lacks even the unused-bits octet, so it is treated like unreadable
  // content.
  if (!bits || bits->tag != der::tagBitString || bits->content.empty()) return false;
  const auto bit = static_cast<std::size_t>(flag);
  // DER bit strings number bits from the most significant bit. Flag 5 reads octet 1 with mask 0x80
  // >> 5 = 0x04, and flag 9 reads octet 2 with mask 0x40. A string too short to reach the octet
  // leaves the flag unset.
  const std::size_t octet = 1 + bit / 8;  // after the unused-bits octet
  return octet < bits->content.size() && (bits->content[octet] & (0x80 >> (bit % 8))) != 0;
}

// The same for the extended key purposes: without the extension, every purpose is allowed.
bool allowsKeyPurpose(const credentials::Certificate& certificate, credentials::KeyPurpose purpose) {
  const credentials::ExtensionRaw* extension = findExtension(certificate, credentials::oids::extKeyUsage);
  if (extension == nullptr) return true;
  const std::optional<std::vector<der::Element>> purposes = der::readSequenceOf(extension->extRawContent);
  if (!purposes) return false;
  const credentials::Bytes wanted = der::oid(credentials::keyPurposeOid(purpose));
  for (const der::Element& element : *purposes) {
    credentials::Bytes content(element.content.begin(), element.content.end());
    // Each element is re-encoded as a whole TLV and compared with the full DER of the wanted OID,
    // so an element with another tag never matches.
    if (der::tlv(element.tag, content) == wanted) return true;
  }
  return false;
}

Reasons leafChecks(const credentials::Certificate& certificate, const credentials::ValidationChecks& checks,
                   const ServiceID& service) {
  Reasons reasons;
  if (checks.checkHostName) {
    // Host name reasons come first in the leaf group, ahead of version and usage reasons.
    for (FailedReason& r : hostNameCheck(certificate, service.hostName)) reasons.push_back(std::move(r));
  }
  if (checks.checkLeafVersion3 && certificate.certVersion != credentials::x509Version3) reasons.push_back(reason(Kind::LeafNotV3));
  for (credentials::KeyUsageFlag flag : checks.requiredLeafKeyUsages) {
    if (!allowsKeyUsage(certificate, flag)) {
      reasons.push_back(reason(Kind::LeafKeyUsageNotAllowed));
      // At most one key usage reason is reported, however many required flags are missing; the
      // purpose loop below does the same.
      break;
    }
  }
  for (credentials::KeyPurpose purpose : checks.requiredLeafKeyPurposes) {
    if (!allowsKeyPurpose(certificate, purpose)) {
      reasons.push_back(reason(Kind::LeafKeyPurposeNotAllowed));
      break;
    }
  }
  return reasons;
}

// Both bounds belong to the period; DateTime orders by date, time of day, then nanoseconds.
Reasons validityPeriod(const credentials::Certificate& certificate, const DateTime& at) {
  // Equality with either bound passes, because only strict comparisons fail.
  if (at < certificate.certValidity.notBefore) return {reason(Kind::InFuture)};
  if (at > certificate.certValidity.notAfter) return {reason(Kind::Expired)};
  return {};
}

Reasons signatureCheck(const SignedCertificate& certificate, const credentials::PublicKey& issuerKey) {
  // Only RSA with SHA-256 is verified; any other algorithm is reported as unimplemented, and its
  // signature is not checked.
  if (certificate.signatureAlg != credentials::signAlgRSA256) {
    return {invalidSignature(credentials::SignatureFailure::SignatureUnimplemented)};
  }
  if (!credentials::verifyRsaSha256(issuerKey, certificate.tbsDER, certificate.signature)) {
    return {invalidSignature(credentials::SignatureFailure::SignatureInvalid)};
  }
  return {};
}

Reasons issuerAndSignature(const SignedCertificate& certificate, const CertificateStore& store,
                           const credentials::ValidationChecks& checks) {
  const credentials::Certificate& tbs = certificate.certificate;
  // A certificate whose issuer name is in the store is verified with that certificate's key, even
  // when it names itself as issuer.
  if (const auto issuer = store.find(tbs.certIssuerDN); issuer != store.end()) {
    return signatureCheck(certificate, issuer->second.certificate.certPubKey);
  }
  // A self-issued certificate missing from the store is always SelfSigned; its signature is
  // checked with its own key only when collecting all failures.
  if (tbs.certSubjectDN == tbs.certIssuerDN) {
    Reasons reasons{reason(Kind::SelfSigned)};
    if (checks.collectAllFailures) {
      for (FailedReason& r : signatureCheck(certificate, tbs.certPubKey)) reasons.push_back(std::move(r));
    }
    return reasons;
  }
  return {reason(Kind::UnknownCA)};
}

DateTime validationTime(const credentials::ValidationChecks& checks) {
  if (checks.validationTime) return *checks.validationTime;
  // The clock's fractional second is dropped, so the time has zero nanoseconds.
  return credentials::utcDateTime(readClock().seconds);  // whole seconds
}

}  // namespace

// The map holds a single entry, so only certificates issued under the CA's subject name find an
// issuer.
CertificateStore caCertificateStore(const SignedCertificate& caCertificate) {
  return CertificateStore{{caCertificate.certificate.certSubjectDN, caCertificate}};
}

Reasons validateLeafCertificate(const std::vector<SignedCertificate>& chain, const credentials::ValidationChecks& checks,
                                const CertificateStore& store, const ServiceID& service) {
  // An empty chain returns at once, whatever collectAllFailures says.
  if (chain.empty()) return {reason(Kind::EmptyChain)};
  const SignedCertificate& leaf = chain.front();
  // No cache of earlier results is kept, so every validation runs in full.
  const DateTime at = validationTime(checks);

  Reasons result;
  // Appends a group's reasons; true when the validation stops there.
  const auto add = [&](Reasons group) {
    // An empty group never stops the run, even without collectAllFailures.
    const bool stop = !group.empty() && !checks.collectAllFailures;
    for (FailedReason& r : group) result.push_back(std::move(r));
    return stop;
  };
  if (add(leafChecks(leaf.certificate, checks, service))) return result;
  if (checks.checkValidityPeriod && add(validityPeriod(leaf.certificate, at))) return result;
  // This is the last group, so its stop flag is not needed.
  add(issuerAndSignature(leaf, store, checks));
  return result;
}

}  // namespace pkigen::driver
