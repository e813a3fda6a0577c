/*
 * Tests the text forms of validation failures and the default check sets. failedReasonText names
 * each kind. invalidCertificateMessage joins several reasons after a fixed prefix. failIfReasons
 * throws that message as a UserError when the list is non-empty and returns quietly when it is
 * empty.
 */
#include "credentials/validation.h"

#include <gtest/gtest.h>

#include "credentials/failures.h"

namespace pkigen::credentials {
namespace {

using Kind = FailedReason::Kind;

TEST(FailedReasonTextTest, WritesEveryKindByItsName) {
  struct Case {
    FailedReason reason;
    std::string text;
  };
  // Kinds that carry text print it quoted and escaped, so the real tab in no\tway prints as
  // backslash-t; InvalidSignature instead appends the name of its signature failure.
  const Case cases[] = {
      {{Kind::UnknownCriticalExtension, ""}, "UnknownCriticalExtension"},
      {{Kind::Expired, ""}, "Expired"},
      {{Kind::InFuture, ""}, "InFuture"},
      {{Kind::SelfSigned, ""}, "SelfSigned"},
      {{Kind::UnknownCA, ""}, "UnknownCA"},
      {{Kind::NotAllowedToSign, ""}, "NotAllowedToSign"},
      {{Kind::NotAnAuthority, ""}, "NotAnAuthority"},
      {{Kind::AuthorityTooDeep, ""}, "AuthorityTooDeep"},
      {{Kind::NoCommonName, ""}, "NoCommonName"},
      {{Kind::InvalidName, "a b"}, R"(InvalidName "a b")"},
      {{Kind::NameMismatch, "10.0.0.1"}, R"(NameMismatch "10.0.0.1")"},
      {{Kind::InvalidWildcard, ""}, "InvalidWildcard"},
      {{Kind::LeafKeyUsageNotAllowed, ""}, "LeafKeyUsageNotAllowed"},
      {{Kind::LeafKeyPurposeNotAllowed, ""}, "LeafKeyPurposeNotAllowed"},
      {{Kind::LeafNotV3, ""}, "LeafNotV3"},
      {{Kind::EmptyChain, ""}, "EmptyChain"},
      {{Kind::CacheSaysNo, "no\tway"}, R"(CacheSaysNo "no\tway")"},
      {{Kind::InvalidSignature, "", SignatureFailure::SignatureInvalid}, "InvalidSignature SignatureInvalid"},
      {{Kind::InvalidSignature, "", SignatureFailure::SignaturePubkeyMismatch},
       "InvalidSignature SignaturePubkeyMismatch"},
      {{Kind::InvalidSignature, "", SignatureFailure::SignatureUnimplemented},
       "InvalidSignature SignatureUnimplemented"},
      // the carried name is quoted even when empty
      {{Kind::NameMismatch, ""}, R"(NameMismatch "")"},
  };
  for (const Case& c : cases) EXPECT_EQ(failedReasonText(c.reason), c.text);
}

TEST(InvalidCertificateMessageTest, JoinsTheReasonsInOrder) {
  // The prefix appears once, and the reasons follow in the given order, separated by a comma and a
  // space.
  EXPECT_EQ(invalidCertificateMessage({{Kind::Expired, ""}}), "Generated invalid certificate: Expired");
  EXPECT_EQ(invalidCertificateMessage({{Kind::Expired, ""}, {Kind::LeafNotV3, ""}}),
            "Generated invalid certificate: Expired, LeafNotV3");
  EXPECT_EQ(invalidCertificateMessage({{Kind::NameMismatch, "10.0.0.1"}}),
            "Generated invalid certificate: NameMismatch \"10.0.0.1\"");
}

// An empty list is the passing case and must not throw.
TEST(FailIfReasonsTest, ReturnsOnNoReasons) { EXPECT_NO_THROW(failIfReasons({})); }

TEST(FailIfReasonsTest, RaisesAUserErrorNamingEveryReason) {
  try {
    failIfReasons({{Kind::InFuture, ""}, {Kind::NameMismatch, "10.0.0.1"}});
    FAIL() << "expected a UserError";
  } catch (const UserError& error) {
    EXPECT_EQ(error.message(), "Generated invalid certificate: InFuture, NameMismatch \"10.0.0.1\"");
    // what() puts the "user error (...)" wrapper around the same message.
    EXPECT_STREQ(error.what(), "user error (Generated invalid certificate: InFuture, NameMismatch \"10.0.0.1\")");
  }
}

// Checks every default field, then shows that clientValidationChecks equals defaultChecks once
// checkHostName is set again, so the two differ in that field alone.
TEST(ValidationChecksTest, ServerChecksAndClientChecksDifferOnlyInTheHostName) {
  EXPECT_TRUE(defaultChecks.checkValidityPeriod);
  EXPECT_FALSE(defaultChecks.validationTime.has_value());
  EXPECT_FALSE(defaultChecks.checkChainOrder);
  EXPECT_TRUE(defaultChecks.checkIssuerConstraints);
  EXPECT_FALSE(defaultChecks.collectAllFailures);
  EXPECT_TRUE(defaultChecks.checkLeafVersion3);
  EXPECT_TRUE(defaultChecks.requiredLeafKeyUsages.empty());
  EXPECT_TRUE(defaultChecks.requiredLeafKeyPurposes.empty());
  EXPECT_TRUE(defaultChecks.checkHostName);

  EXPECT_FALSE(clientValidationChecks.checkHostName);
  ValidationChecks withHostName = clientValidationChecks;
  withHostName.checkHostName = true;
  EXPECT_EQ(withHostName, defaultChecks);
}

}  // namespace
}  // namespace pkigen::credentials
