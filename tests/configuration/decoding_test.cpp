/*
 * Tests the decoding layer beneath the configuration reader. It covers exact decimal numbers and
 * their text, integer and string field decoding with its failures, and how decode paths and
 * failure messages are rendered. parseDecimalNumber keeps every number as an integer coefficient
 * and a power-of-ten exponent in lowest terms. That lets decodeIntField judge integrality and
 * range exactly, and lets numberText print any value however large its exponent. The message
 * helpers join a rendered path with a kind-mismatch or missing-key text.
 */
#include "configuration/decoding.h"

#include <gtest/gtest.h>

#include <chrono>

#include "config_test_support.h"
#include "configuration/scalar_typing.h"

namespace pkigen::configuration {
namespace {

using testing::failureMessage;

// Turns a parse failure into an exception, so a bad test literal stops the test instead of being
// compared.
DecimalNumber number(std::string_view text) {
  std::optional<DecimalNumber> parsed = parseDecimalNumber(text);
  if (!parsed) throw std::runtime_error("not a number: " + std::string(text));
  return *parsed;
}

TEST(NumberText, FixedPointFromATenthUpToTenMillionScientificElsewhere) {
  struct Case { const char* number; const char* text; };
  // numberText prints fixed point when the absolute value is at least 0.1 and below 10^7. Other
  // values get one digit, a point and an exponent. A digit follows the point in every case listed,
  // so 1 prints as 1.0 and 1e30 as 1.0e30. Trailing zeros are gone before printing, so 12.50
  // prints as 12.5.
  const Case cases[] = {
      {"365.5", "365.5"}, {"0.5", "0.5"}, {"-0.25", "-0.25"}, {"0.05", "5.0e-2"}, {"1e30", "1.0e30"},
      {"9223372036854775808", "9.223372036854775808e18"}, {"-9223372036854775809", "-9.223372036854775809e18"},
      {"0.1", "0.1"}, {"0.01", "1.0e-2"}, {"0.123", "0.123"}, {"1", "1.0"}, {"100", "100.0"},
      {"1234567", "1234567.0"}, {"1e6", "1000000.0"}, {"9999999.5", "9999999.5"}, {"1e7", "1.0e7"},
      {"12345678", "1.2345678e7"}, {"-1e7", "-1.0e7"}, {"12.50", "12.5"}, {"0012.5e1", "125.0"},
      {"1e1000000000", "1.0e1000000000"}, {"1e-1000000000", "1.0e-1000000000"},
      // Exponents past 64 bits keep every digit.
      {"1e99999999999999999999", "1.0e99999999999999999999"},
      {"2.5e99999999999999999999", "2.5e99999999999999999999"},
      {"-1e-99999999999999999999", "-1.0e-99999999999999999999"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberText(number(c.number)), c.text) << c.number;
}

TEST(NumberSyntax, ExactValueInLowestTerms) {
  struct Case { const char* text; const char* coefficient; const char* exponent; };
  // Trailing zeros move from the coefficient into the exponent, and zero gets exponent 0 whatever
  // was written. Worked: 1000e-99999999999999999999 becomes coefficient 1 with exponent
  // -99999999999999999999 + 3.
  const Case cases[] = {
      {"365", "365", "0"}, {"+365", "365", "0"}, {"365.0", "365", "0"}, {"3.65e2", "365", "0"},
      {"36500e-2", "365", "0"}, {"-1.50", "-15", "-1"}, {"0e99999999999999999999", "0", "0"},
      {"1000e-99999999999999999999", "1", "-99999999999999999996"},
  };
  for (const Case& c : cases) {
    const DecimalNumber n = number(c.text);
    EXPECT_EQ(n.coefficient.get_str(), c.coefficient) << c.text;
    EXPECT_EQ(n.exponent.get_str(), c.exponent) << c.text;
  }
}

// Returns either the decoded integer as text or the failure message, relying on failureMessage
// returning '(no failure)' when nothing throws.
std::string decodeInt(const ConfigValue& value) {
  std::string result;
  const std::string failure = failureMessage([&] { result = std::to_string(decodeIntField(value, {"days"})); });
  return failure == "(no failure)" ? result : failure;
}

TEST(DecodeIntField, ExactIntegersOfTheSigned64BitRange) {
  struct Case { const char* number; const char* result; };
  const std::string floating = "Error in $.days: Int is either floating or will cause over or underflow: ";
  // An integral value in lowest terms has a non-negative exponent, so 922337203685477580.7e1 is
  // exactly 9223372036854775807 and decodes; -0.0 decodes as 0.
  const Case cases[] = {
      {"365", "365"}, {"+365", "365"}, {"365.0", "365"}, {"3.65e2", "365"}, {"36500e-2", "365"},
      {"0", "0"}, {"-0.0", "0"}, {"0e-5", "0"}, {"-42", "-42"},
      {"9223372036854775807", "9223372036854775807"}, {"-9223372036854775808", "-9223372036854775808"},
      {"922337203685477580.7e1", "9223372036854775807"}, {"0.000000000000000000001e21", "1"},
      {"9e18", "9000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeInt(ConfigValue::number(number(c.number))), c.result) << c.number;

  // One past either end of int64 fails, and so does any value with a fractional part. The message
  // shows the number as numberText prints it, so 99999999999999999999e-1 appears as
  // 9.9999999999999999999e18.
  const Case failures[] = {
      {"9223372036854775808", "9.223372036854775808e18"}, {"-9223372036854775809", "-9.223372036854775809e18"},
      {"365.5", "365.5"}, {"1e30", "1.0e30"}, {"1e19", "1.0e19"}, {"0.5", "0.5"}, {"-0.25", "-0.25"},
      {"99999999999999999999e-1", "9.9999999999999999999e18"},
      {"1e99999999999999999999", "1.0e99999999999999999999"},
      {"1e-99999999999999999999", "1.0e-99999999999999999999"},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(decodeInt(ConfigValue::number(number(c.number))), floating + c.result) << c.number;
  }
}

TEST(DecodeIntField, HugeExponentsFailAtOnce) {
  // The exponent alone must settle these cases; expanding 10^1000000000 into digits would overrun
  // the half-second limit, which is scaled by timeBoundScale.
  const auto start = std::chrono::steady_clock::now();
  const std::string floating = "Error in $.days: Int is either floating or will cause over or underflow: ";
  EXPECT_EQ(decodeInt(ConfigValue::number(number("1e1000000000"))), floating + "1.0e1000000000");
  EXPECT_EQ(decodeInt(ConfigValue::number(number("1e-1000000000"))), floating + "1.0e-1000000000");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5 * pkigen::testing::timeBoundScale);
}

TEST(DecodeIntField, OtherKindsAreMismatches) {
  // A quoted "365" stays a String; the field does not convert between kinds.
  EXPECT_EQ(decodeInt(ConfigValue::string("365")), "Error in $.days: expected Int, encountered String");
  EXPECT_EQ(decodeInt(ConfigValue::boolean(true)), "Error in $.days: expected Int, encountered Boolean");
  EXPECT_EQ(decodeInt(ConfigValue()), "Error in $.days: expected Int, encountered Null");
}

TEST(DecodeStringField, StringsUnchangedOtherKindsFail) {
  // Strings come back unchanged, keeping surrounding blanks and newlines.
  EXPECT_EQ(decodeStringField(ConfigValue::string(" Org \n"), {}), " Org \n");
  EXPECT_EQ(decodeStringField(ConfigValue::string(""), {}), "");
  EXPECT_EQ(failureMessage([] { decodeStringField(ConfigValue::sequence({}), {"ca", "organization"}); }),
            "Error in $.ca.organization: expected String, encountered Array");
  EXPECT_EQ(failureMessage([] { decodeStringField(ConfigValue::mapping({}), {"x"}); }),
            "Error in $.x: expected String, encountered Object");
}

TEST(RenderDecodePath, WordsAfterADotOtherKeysInBrackets) {
  struct Case { DecodePath path; const char* text; };
  const Case cases[] = {
      {{}, "$"},
      {{"clients", std::size_t{2}, "expiryDays"}, "$.clients[2].expiryDays"},
      {{"server", std::size_t{1}}, "$.server[1]"},
      {{"é1"}, "$.é1"},
      {{"x\xd9\xa3"}, "$.x\xd9\xa3"},         // ARABIC-INDIC DIGIT THREE (Nd)
      {{"e\xcc\x81"}, "$.e\xcc\x81"},         // COMBINING ACUTE ACCENT (Mn)
      {{"\xe5\x90\x8d\xe5\x89\x8d"}, "$.\xe5\x90\x8d\xe5\x89\x8d"},  // Lo
      {{"\xe2\x85\xab"}, "$['\xe2\x85\xab']"},  // ROMAN NUMERAL TWELVE (Nl) may not come first
      {{"1a"}, "$['1a']"},
      {{"a-b"}, "$['a-b']"},
      {{"a_b"}, "$['a_b']"},
      {{"a b"}, "$['a b']"},
      {{""}, "$['']"},
      {{"it's"}, "$['it\\'s']"},
      {{"back\\slash"}, "$['back\\\\slash']"},
      {{"<<", std::size_t{0}}, "$['<<'][0]"},
  };
  for (const Case& c : cases) EXPECT_EQ(renderDecodePath(c.path), c.text) << c.text;
}

TEST(FieldLabel, DropsThePrefixAndLowersTheNextCharacter) {
  // Each label drops its fixed prefix and lowercases the next character by the simple one-to-one
  // mapping. A name without the prefix comes back unchanged, and the bare prefix gives an empty
  // label.
  EXPECT_EQ(tlsFieldLabel("tlsCa"), "ca");
  EXPECT_EQ(tlsFieldLabel("tlsServer"), "server");
  EXPECT_EQ(tlsFieldLabel("tlsClients"), "clients");
  EXPECT_EQ(certFieldLabel("certOrganization"), "organization");
  EXPECT_EQ(certFieldLabel("certCommonName"), "commonName");
  EXPECT_EQ(certFieldLabel("certExpiryDays"), "expiryDays");
  EXPECT_EQ(tlsFieldLabel("tls"), "");
  EXPECT_EQ(tlsFieldLabel("serverAltDNS"), "serverAltDNS");
  EXPECT_EQ(certFieldLabel("cert\xc3\x89\x63ole"), "\xc3\xa9\x63ole");  // É -> é
  EXPECT_EQ(certFieldLabel("cert\xce\xa3x"), "\xcf\x83x");              // Σ -> σ (simple mapping)
  EXPECT_EQ(certFieldLabel("certABC"), "aBC");
}

TEST(DecodeMessages, KindMismatchAndMissingKey) {
  // Null, Object, Array, String, Number and Boolean are the kind names that failures use.
  EXPECT_EQ(kindMismatchMessage("record (:*:)", ConfigValue()), "expected record (:*:), encountered Null");
  EXPECT_EQ(kindMismatchMessage("[a]", ConfigValue::mapping({})), "expected [a], encountered Object");
  EXPECT_EQ(missingKeyMessage("organization"), "key \"organization\" not present");
  EXPECT_EQ(formatDecodeFailure({{"ca"}, "m"}), "Error in $.ca: m");
}

}  // namespace
}  // namespace pkigen::configuration
