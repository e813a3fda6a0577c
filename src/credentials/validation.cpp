#include "credentials/validation.h"

#include <array>

#include "credentials/failures.h"
#include "credentials/utf8.h"

namespace pkigen::credentials {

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
  return "SignatureInvalid";
}

// The ASCII names of the control characters that have no one-letter escape.
constexpr std::array<const char*, 32> controlNames{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",   "t",   "n",   "v",   "f",  "r",  "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS", "GS", "RS", "US",
};

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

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
      return "InvalidSignature " + signatureFailureName(reason.signatureFailure);
  }
  return "UnknownReason";
}

std::string quotedLiteral(std::u32string_view text) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    const bool nextIsDigit = i + 1 < text.size() && isDigit(text[i + 1]);
    const bool nextIsH = i + 1 < text.size() && text[i + 1] == U'H';
    if (c == U'"') {
      quoted += "\\\"";
    } else if (c == U'\\') {
      quoted += "\\\\";
    } else if (c >= 32 && c <= 126) {
      quoted += static_cast<char>(c);
    } else if (c < 32) {
      quoted += '\\';
      quoted += controlNames[c];
      // "\SOH" would read back as one character, so an H after \SO is set off.
      if (c == 14 && nextIsH) quoted += "\\&";
    } else if (c == 127) {
      quoted += "\\DEL";
    } else {
      quoted += '\\';
      quoted += std::to_string(static_cast<std::uint32_t>(c));
      // A digit right after the number would read back as part of it.
      if (nextIsDigit) quoted += "\\&";
    }
  }
  quoted += '"';
  return quoted;
}

std::string quotedLiteral(std::string_view utf8) { return quotedLiteral(decodeUtf8(utf8)); }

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
