/*
 * Defines the two standard sets of validation checks and turns reported validation failures into
 * the text of a UserError. failIfReasons hands a non-empty list to invalidCertificateMessage. That
 * function renders each reason with failedReasonText, which quotes the carried name through
 * quotedLiteral for InvalidName, NameMismatch and CacheSaysNo. For InvalidSignature it names the
 * signatureFailure instead.
 */
#include "credentials/validation.h"

#include "credentials/failures.h"
#include "credentials/quoted_literal.h"

namespace pkigen::credentials {

// Designated initializers must follow the member order of ValidationChecks. Chain order is not
// checked, and no leaf key usages or purposes are required.
const ValidationChecks defaultChecks{
    .checkValidityPeriod = true,
    .validationTime = std::nullopt,
    .checkChainOrder = false,
    .checkIssuerConstraints = true,
    .collectAllFailures = false,
    .checkLeafVersion3 = true,
    .requiredLeafKeyUsages = {},
    .requiredLeafKeyPurposes = {},
    .checkHostName = true,
};

// Copying defaultChecks inside an immediately invoked lambda makes the client set differ only in
// checkHostName, so later edits to the defaults carry over. It works because defaultChecks is
// defined earlier in the same translation unit and is therefore initialized first.
const ValidationChecks clientValidationChecks = [] {
  ValidationChecks checks = defaultChecks;
  checks.checkHostName = false;
  return checks;
}();

namespace {

std::string signatureFailureName(SignatureFailure failure) {
  switch (failure) {
    case SignatureFailure::SignatureInvalid:
      return "SignatureInvalid";
    case SignatureFailure::SignaturePubkeyMismatch:
      return "SignaturePubkeyMismatch";
    case SignatureFailure::SignatureUnimplemented:
      return "SignatureUnimplemented";
  }
  // An enum class variable can hold a value outside its enumerators; such a value lands here.
  return "SignatureInvalid";
}

}  // namespace

std::string failedReasonText(const FailedReason& reason) {
  using Kind = FailedReason::Kind;
  switch (reason.kind) {
    case Kind::UnknownCriticalExtension:
      return "UnknownCriticalExtension";
    case Kind::Expired:
      return "Expired";
    case Kind::InFuture:
      return "InFuture";
    case Kind::SelfSigned:
      return "SelfSigned";
    case Kind::UnknownCA:
      return "UnknownCA";
    case Kind::NotAllowedToSign:
      return "NotAllowedToSign";
    case Kind::NotAnAuthority:
      return "NotAnAuthority";
    case Kind::AuthorityTooDeep:
      return "AuthorityTooDeep";
    case Kind::NoCommonName:
      return "NoCommonName";
    case Kind::InvalidName:
      return "InvalidName " + quotedLiteral(std::string_view(reason.text));
    case Kind::NameMismatch:
      return "NameMismatch " + quotedLiteral(std::string_view(reason.text));
    case Kind::InvalidWildcard:
      return "InvalidWildcard";
    case Kind::LeafKeyUsageNotAllowed:
      return "LeafKeyUsageNotAllowed";
    case Kind::LeafKeyPurposeNotAllowed:
      return "LeafKeyPurposeNotAllowed";
    case Kind::LeafNotV3:
      return "LeafNotV3";
    case Kind::EmptyChain:
      return "EmptyChain";
    case Kind::CacheSaysNo:
      return "CacheSaysNo " + quotedLiteral(std::string_view(reason.text));
    case Kind::InvalidSignature:
      // This kind ignores text and reports the signatureFailure field, for example
      // "InvalidSignature SignaturePubkeyMismatch".
      return "InvalidSignature " + signatureFailureName(reason.signatureFailure);
  }
  // Reached only for a kind value outside the enumerators.
  return "UnknownReason";
}

// Keeps the order of the reasons. For {Expired, LeafNotV3} it gives "Generated invalid
// certificate: Expired, LeafNotV3". An empty list gives the prefix alone.
std::string invalidCertificateMessage(const std::vector<FailedReason>& reasons) {
  std::string message = "Generated invalid certificate: ";
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    if (i > 0) message += ", ";
    message += failedReasonText(reasons[i]);
  }
  return message;
}

void failIfReasons(const std::vector<FailedReason>& reasons) {
  if (!reasons.empty()) throw UserError(invalidCertificateMessage(reasons));
}

}  // namespace pkigen::credentials
