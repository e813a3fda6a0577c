#include "credentials/validation.h"

#include <gtest/gtest.h>

#include "credentials/failures.h"

namespace pkigen::credentials {
namespace {

using Kind = FailedReason::Kind;

TEST(QuotedLiteralTest, EscapesEachCharacterAsTheMessagesShowIt) {
  struct Case {
    std::u32string text;
    std::string quoted;
  };
  const Case cases[] = {
      {U"\\", R"("\\")"},
      {U"\"", R"("\"")"},
      {U"\t", R"("\t")"},
      {U"\u00E91", R"("\233\&1")"},
      {U"\u00E9x", R"("\233x")"},
      {U"\x0EH", R"("\SO\&H")"},
      {U"\x0EI", R"("\SOI")"},
      {U"\x7F", R"("\DEL")"},
      {std::u32string(1, U'\0'), R"("\NUL")"},
      {U"\x1B", R"("\ESC")"},
      // the remaining one-letter escapes and named controls
      {U"\a\b\n\v\f\r", R"("\a\b\n\v\f\r")"},
      {U"\x01\x06\x0F\x10\x1F", R"("\SOH\ACK\SI\DLE\US")"},
      // a named control before a digit or an H needs no separator, only \SO before H does
      {U"\x01H\x1B" U"1", R"("\SOHH\ESC1")"},
      // printable ASCII stands for itself, from the blank to the tilde
      {U" az~{}'", R"(" az~{}'")"},
      {U"", R"("")"},
      // code points count, not bytes: one escape per character of any plane
      {U"\u20AC\U0001F600", R"("\8364\128512")"},
      {U"\U0001F600" U"0", R"("\128512\&0")"},
      {U"\u00E9\u00E9", R"("\233\233")"},
      {U"\u0080", R"("\128")"},
  };
  for (const Case& c : cases) EXPECT_EQ(quotedLiteral(std::u32string_view(c.text)), c.quoted) << c.quoted;
}

TEST(QuotedLiteralTest, ReadsUtf8TextAsCodePoints) {
  EXPECT_EQ(quotedLiteral(std::string_view("caf\xC3\xA9" "1")), R"("caf\233\&1")");
  EXPECT_EQ(quotedLiteral(std::string_view("10.0.0.1")), R"("10.0.0.1")");
  // a malformed byte counts as U+FFFD (65533)
  EXPECT_EQ(quotedLiteral(std::string_view("a\xFF" "b")), R"("a\65533b")");
}

TEST(FailedReasonTextTest, WritesEveryKindByItsName) {
  struct Case {
    FailedReason reason;
    std::string text;
  };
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
  EXPECT_EQ(invalidCertificateMessage({{Kind::Expired, ""}}), "Generated invalid certificate: Expired");
  EXPECT_EQ(invalidCertificateMessage({{Kind::Expired, ""}, {Kind::LeafNotV3, ""}}),
            "Generated invalid certificate: Expired, LeafNotV3");
  EXPECT_EQ(invalidCertificateMessage({{Kind::NameMismatch, "10.0.0.1"}}),
            "Generated invalid certificate: NameMismatch \"10.0.0.1\"");
}

TEST(FailIfReasonsTest, ReturnsOnNoReasons) { EXPECT_NO_THROW(failIfReasons({})); }

TEST(FailIfReasonsTest, RaisesAUserErrorNamingEveryReason) {
  try {
    failIfReasons({{Kind::InFuture, ""}, {Kind::NameMismatch, "10.0.0.1"}});
    FAIL() << "expected a UserError";
  } catch (const UserError& error) {
    EXPECT_EQ(error.message(), "Generated invalid certificate: InFuture, NameMismatch \"10.0.0.1\"");
    EXPECT_STREQ(error.what(), "user error (Generated invalid certificate: InFuture, NameMismatch \"10.0.0.1\")");
  }
}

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
