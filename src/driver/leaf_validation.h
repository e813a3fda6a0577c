#pragma once

#include <map>
#include <string>
#include <vector>

#include "credentials/bytes.h"
#include "credentials/certificate.h"
#include "credentials/validation.h"

namespace pkigen::driver {

// Trusted certificates by subject name.
using CertificateStore = std::map<credentials::DistinguishedName, credentials::SignedCertificate>;

// The trust store of a run: the CA certificate alone, under its subject name.
CertificateStore caCertificateStore(const credentials::SignedCertificate& caCertificate);

// Which service a certificate is validated for: the host name, and a suffix that would only
// tell services apart in a cache of validation results (the system keeps no such cache).
struct ServiceID {
  std::string hostName;  // UTF-8, as configured
  credentials::Bytes serviceSuffix;
};

inline const credentials::Bytes emptyServiceSuffix{};

// Validates chain[0] against the trust store as a TLS peer would; yields the reasons it fails,
// none when it is valid. In order: host name (checkHostName), version (checkLeafVersion3),
// required key usages and purposes, then the validity period at the validation time (bounds
// inclusive, nanoseconds compared), then the issuer found in the store and the signature over
// the exact tbsDER with the issuer's public key. Unless collectAllFailures is set, the first
// of these groups that reports anything is the result.
// The issuer is looked up in the trust store only: the system validates chains of one, so
// checkChainOrder and checkIssuerConstraints (which govern issuers taken from the chain) have
// nothing to act on, and a certificate found in the store is not examined further.
// Reads the clock once when checks.validationTime is absent; raises nothing.
std::vector<credentials::FailedReason> validateLeafCertificate(const std::vector<credentials::SignedCertificate>& chain,
                                                               const credentials::ValidationChecks& checks,
                                                               const CertificateStore& store, const ServiceID& service);

}  // namespace pkigen::driver
