#pragma once

#include <optional>
#include <string>
#include <vector>

#include "credentials/date_time.h"
#include "credentials/x509.h"

// The vocabulary of certificate validation that the configuration and the driver share.
namespace pkigen::credentials {

struct ValidationChecks {
  bool checkValidityPeriod;
  std::optional<DateTime> validationTime;  // absent: read the clock when validating
  bool checkChainOrder;
  bool checkIssuerConstraints;
  bool collectAllFailures;
  bool checkLeafVersion3;
  std::vector<KeyUsageFlag> requiredLeafKeyUsages;
  std::vector<KeyPurpose> requiredLeafKeyPurposes;
  bool checkHostName;

  bool operator==(const ValidationChecks&) const = default;
};

// The checks of the server (and, never applied, of the CA).
extern const ValidationChecks defaultChecks;
// Clients are not bound to a host name.
extern const ValidationChecks clientValidationChecks;

enum class SignatureFailure { SignatureInvalid, SignaturePubkeyMismatch, SignatureUnimplemented };

struct FailedReason {
  enum class Kind {
    UnknownCriticalExtension,
    Expired,
    InFuture,
    SelfSigned,
    UnknownCA,
    NotAllowedToSign,
    NotAnAuthority,
    AuthorityTooDeep,
    NoCommonName,
    InvalidName,   // carries text
    NameMismatch,  // carries text
    InvalidWildcard,
    LeafKeyUsageNotAllowed,
    LeafKeyPurposeNotAllowed,
    LeafNotV3,
    EmptyChain,
    CacheSaysNo,       // carries text
    InvalidSignature,  // carries signatureFailure
  };

  Kind kind;
  std::string text;  // UTF-8, for the kinds that carry a name
  SignatureFailure signatureFailure = SignatureFailure::SignatureInvalid;

  bool operator==(const FailedReason&) const = default;
};

// The reason's text form, e.g. "Expired", "NameMismatch \"10.0.0.1\"",
// "InvalidSignature SignatureInvalid".
std::string failedReasonText(const FailedReason& reason);

// "Generated invalid certificate: " and the reasons' text forms joined by ", ".
std::string invalidCertificateMessage(const std::vector<FailedReason>& reasons);

// Raises a UserError with invalidCertificateMessage when any reason was reported.
void failIfReasons(const std::vector<FailedReason>& reasons);

}  // namespace pkigen::credentials
