/*
 * Tests the YAML reader, which turns text or a file into a ConfigValue tree. readYamlText and
 * readYamlFile produce values that are inspected through describe, member and describeMember, and
 * readFailure gives the failure text. The tests fix how plain scalars are typed while keys stay
 * text, and how anchors, aliases and merge keys resolve. They also fix the exact failure texts for
 * documents, aliases, keys and syntax, and how a missing file is named. Finally, they bound the
 * time and depth of aliases, merges, nesting and the release of deep trees.
 */
#include "configuration/yaml_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <string>

#include "config_test_support.h"

namespace pkigen::configuration {
namespace {

using testing::readFailure;
using testing::Utf8Locale;
using testing::readYamlText;

// A scalar value as "null", "true", "false", "number <coefficient>e<exponent>" or "string <text>".
std::string describe(const ConfigValue& value) {
  // Numbers print as coefficient, "e", exponent, which shows the exact value without float
  // rounding. The expectations show trailing zeros moved into the exponent, so 36500e-2 prints as
  // 365e0, and 010 as 1e1.
  switch (value.kind()) {
    case ValueKind::Null: return "null";
    case ValueKind::Boolean: return value.asBoolean() ? "true" : "false";
    case ValueKind::Number:
      return "number " + value.asNumber().coefficient.get_str() + "e" + value.asNumber().exponent.get_str();
    case ValueKind::String: return "string " + value.asString();
    // Sequences and mappings print only their kind name.
    default: return valueKindName(value);
  }
}

// Throws when the key is missing, so a test fails with the key's name instead of dereferencing
// null.
const ConfigValue& member(const ConfigValue& mapping, std::string_view key) {
  const ConfigValue* value = mapping.asMapping().find(key);
  if (value == nullptr) throw std::runtime_error("no member " + std::string(key));
  return *value;
}

std::string describeMember(const ConfigValue& mapping, std::string_view key) {
  const ConfigValue* value = mapping.asMapping().find(key);
  // "absent" tells a missing key apart from one that holds null.
  return value == nullptr ? "absent" : describe(*value);
}

TEST(ScalarTyping, PlainAndLiteralScalarsAreTypedByTheirText) {
  struct Case { const char* yaml; const char* value; };
  // Null and boolean words match only in lower case, capitalized, or all upper case, so nULL and
  // yEs are strings. A number needs a digit before any fraction or exponent, so .5, 1_000, 0x1F,
  // .inf and NaN stay strings.
  const Case cases[] = {
      {"~", "null"}, {"null", "null"}, {"Null", "null"}, {"NULL", "null"}, {"", "null"}, {"nULL", "string nULL"},
      {"y", "true"}, {"Y", "true"}, {"yes", "true"}, {"Yes", "true"}, {"YES", "true"}, {"on", "true"},
      {"On", "true"}, {"ON", "true"}, {"true", "true"}, {"True", "true"}, {"TRUE", "true"},
      {"n", "false"}, {"N", "false"}, {"no", "false"}, {"No", "false"}, {"NO", "false"}, {"off", "false"},
      {"Off", "false"}, {"OFF", "false"}, {"false", "false"}, {"False", "false"}, {"FALSE", "false"},
      {"yEs", "string yEs"}, {"tRUE", "string tRUE"}, {"oN", "string oN"},
      {"365", "number 365e0"}, {"010", "number 1e1"}, {"5.", "number 5e0"}, {"+7", "number 7e0"},
      {"-7", "number -7e0"}, {"1e3", "number 1e3"}, {"2.5E-1", "number 25e-2"}, {"365.0", "number 365e0"},
      {"36500e-2", "number 365e0"}, {"-0", "number 0e0"}, {"0.000", "number 0e0"}, {"1E+2", "number 1e2"},
      {"12345678901234567890123", "number 12345678901234567890123e0"},
      {".5", "string .5"}, {"1_000", "string 1_000"}, {"0x1F", "string 0x1F"}, {"1e", "string 1e"},
      {".inf", "string .inf"}, {"NaN", "string NaN"}, {"1.2.3", "string 1.2.3"}, {"+", "string +"},
      {"1e+", "string 1e+"}, {"e5", "string e5"}, {"--1", "string --1"}, {"1 000", "string 1 000"},
      {"hello world", "string hello world"},
      // Tags other than !!str change nothing.
      {"!!int 12", "number 12e0"}, {"!!int abc", "string abc"}, {"!!float 1", "number 1e0"}, {"!!bool yes", "true"},
      {"!!null ''", "string "},
      // Quoted, folded and !!str scalars are strings whatever they say.
      {"'365'", "string 365"}, {"\"yes\"", "string yes"}, {"''", "string "}, {"!!str 365", "string 365"},
      {"!!str", "string "}, {"!!str ~", "string ~"}, {">-\n  365", "string 365"},
      // A literal scalar is typed by its text, including its final line break.
      {"|-\n  365", "number 365e0"}, {"|\n  365", "string 365\n"}, {"|-\n  yes", "true"},
  };
  for (const Case& c : cases) {
    // Each scalar is read as the value of key v in a one-line mapping.
    EXPECT_EQ(describeMember(readYamlText(std::string("v: ") + c.yaml + "\n"), "v"), c.value) << c.yaml;
  }
}

TEST(ScalarTyping, KeysAreNeverTyped) {
  // Keys keep their text as written: 1.0 is not normalized, and 'q' loses only its quotes.
  const ConfigValue value = readYamlText("1: a\ntrue: b\nnull: c\n~: d\n'q': e\n1.0: f\n");
  EXPECT_EQ(describeMember(value, "1"), "string a");
  EXPECT_EQ(describeMember(value, "true"), "string b");
  EXPECT_EQ(describeMember(value, "null"), "string c");
  EXPECT_EQ(describeMember(value, "~"), "string d");
  EXPECT_EQ(describeMember(value, "q"), "string e");
  EXPECT_EQ(describeMember(value, "1.0"), "string f");
  EXPECT_EQ(value.asMapping().size(), 6u);
}

TEST(YamlReader, EmptyFilesAndCommentsReadAsNull) {
  // Empty text, comments only, blank lines, and bare document markers all read as Null.
  for (const char* text : {"", "# only a comment\n", "\n\n   \n", "---\n", "--- # comment\n...\n"}) {
    EXPECT_EQ(readYamlText(text).kind(), ValueKind::Null) << text;
  }
}

TEST(YamlReader, TopLevelKinds) {
  EXPECT_EQ(readYamlText("- a\n- b\n").kind(), ValueKind::Array);
  EXPECT_EQ(describe(readYamlText("42\n")), "number 42e0");
  EXPECT_EQ(describe(readYamlText("hello\n")), "string hello");
  EXPECT_EQ(readYamlText("a: 1\n").kind(), ValueKind::Object);
}

TEST(YamlReader, SequencesKeepTheirOrder) {
  // A dash with nothing after it gives a null element in its place.
  const ConfigValue value = readYamlText("s:\n  - b\n  - 1\n  -\n  - [x]\n");
  const auto& elements = member(value, "s").asSequence();
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_EQ(describe(elements[0]), "string b");
  EXPECT_EQ(describe(elements[1]), "number 1e0");
  EXPECT_EQ(describe(elements[2]), "null");
  EXPECT_EQ(elements[3].kind(), ValueKind::Array);
}

TEST(YamlReader, TheLaterOfTwoEqualKeysWins) {
  // The later value replaces the earlier one, and the mapping still counts the key once.
  const ConfigValue value = readYamlText("a: 1\nb: 2\na: 3\n");
  EXPECT_EQ(describeMember(value, "a"), "number 3e0");
  EXPECT_EQ(value.asMapping().size(), 2u);
}

TEST(YamlReader, NonAsciiTextIsKept) {
  const ConfigValue value = readYamlText("développement: \"Zürich \\u00e9\"\n");
  EXPECT_EQ(describeMember(value, "développement"), "string Zürich é");
}

TEST(YamlReader, MergeKeys) {
  // a and b both set x, but only a has y and only b has z, so each case shows which merged mapping
  // won.
  const std::string anchors = "a: &a {x: 1, y: 1}\nb: &b {x: 2, z: 2}\n";
  struct Case { const char* mapping; const char* x; const char* y; const char* z; const char* merge; };
  // In a merge sequence, elements that are not mappings are skipped. A nested [*a] is not
  // flattened, so y stays absent. A quoted "<<" merges too.
  const Case cases[] = {
      {"{<<: *a}", "number 1e0", "number 1e0", "absent", "absent"},
      // Members written after the merge replace merged ones; those written before keep theirs.
      {"{<<: *a, x: 5}", "number 5e0", "number 1e0", "absent", "absent"},
      {"{x: 5, <<: *a}", "number 5e0", "number 1e0", "absent", "absent"},
      {"{<<: *a, x: 5, x: 6}", "number 6e0", "number 1e0", "absent", "absent"},
      // In the sequence form, and across two merge keys, the earlier mapping wins.
      {"{<<: [*a, *b]}", "number 1e0", "number 1e0", "number 2e0", "absent"},
      {"{<<: [*b, *a]}", "number 2e0", "number 1e0", "number 2e0", "absent"},
      {"{<<: *b, <<: *a}", "number 2e0", "number 1e0", "number 2e0", "absent"},
      {"{<<: [5, *b, [*a], ~]}", "number 2e0", "absent", "number 2e0", "absent"},
      {"{<<: [], x: 5}", "number 5e0", "absent", "absent", "absent"},
      {"{<<: {x: 7}}", "number 7e0", "absent", "absent", "absent"},
      {"{\"<<\": *a}", "number 1e0", "number 1e0", "absent", "absent"},
      // Any other value is an ordinary member under the key "<<".
      {"{<<: 5, x: 5}", "number 5e0", "absent", "absent", "number 5e0"},
      {"{<<: hello}", "absent", "absent", "absent", "string hello"},
      {"{<<: , x: 5}", "number 5e0", "absent", "absent", "null"},
  };
  for (const Case& c : cases) {
    const ConfigValue value = member(readYamlText(anchors + "m: " + c.mapping + "\n"), "m");
    EXPECT_EQ(describeMember(value, "x"), c.x) << c.mapping;
    EXPECT_EQ(describeMember(value, "y"), c.y) << c.mapping;
    EXPECT_EQ(describeMember(value, "z"), c.z) << c.mapping;
    EXPECT_EQ(describeMember(value, "<<"), c.merge) << c.mapping;
  }
}

TEST(YamlReader, MergedMappingsStayUnchanged) {
  // Merging fills m without adding x or y to the anchored mapping a.
  const ConfigValue value = readYamlText("a: &a {x: 1}\nm: {<<: *a, x: 2, y: 2}\n");
  EXPECT_EQ(describeMember(member(value, "a"), "x"), "number 1e0");
  EXPECT_EQ(member(value, "a").asMapping().size(), 1u);
  EXPECT_EQ(member(value, "m").asMapping().size(), 2u);
}

TEST(YamlReader, AliasesShareTheAnchoredValue) {
  // sameNode shows that b is the node anchored at a, not a copy. The alias key *k stands for
  // "key", so the later member, 2, wins.
  const ConfigValue value = readYamlText("a: &x [1, {k: v}]\nb: *x\nc: &s 5\nd: *s\n&k key: 1\n*k : 2\n");
  EXPECT_TRUE(member(value, "a").sameNode(member(value, "b")));
  EXPECT_EQ(describeMember(value, "d"), "number 5e0");
  // An alias key stands for the anchored key's text; the later member wins.
  EXPECT_EQ(describeMember(value, "key"), "number 2e0");
}

TEST(YamlReader, AnAnchorDefinedAgainStandsForItsLatestValue) {
  // An alias refers to the value its anchor held when the alias was read.
  const ConfigValue value = readYamlText("a: &x 1\nb: *x\nc: &x 2\nd: *x\n");
  EXPECT_EQ(describeMember(value, "b"), "number 1e0");
  EXPECT_EQ(describeMember(value, "d"), "number 2e0");
}

TEST(YamlReader, FailureTexts) {
  struct Case { const char* yaml; const char* message; };
  // A second document fails. So does an alias read before its anchor, inside its own anchored
  // node, or as a key whose value is not a string. Sequence and mapping keys fail at their start
  // event.
  const Case cases[] = {
      {"a: 1\n---\nb: 2\n", "UnexpectedEvent {_received = Just EventDocumentStart, _expected = Just EventStreamEnd}"},
      {"a: 1\n...\n---\na: 1\n", "UnexpectedEvent {_received = Just EventDocumentStart, _expected = Just EventStreamEnd}"},
      {"---\n---\n", "UnexpectedEvent {_received = Just EventDocumentStart, _expected = Just EventStreamEnd}"},
      {"a: *nope\n", "UnknownAlias {_anchorName = \"nope\"}"},
      {"a: *later\nb: &later 1\n", "UnknownAlias {_anchorName = \"later\"}"},
      {"a: &self [*self]\n", "UnknownAlias {_anchorName = \"self\"}"},
      {"*nope : 1\n", "UnknownAlias {_anchorName = \"nope\"}"},
      {"a: &n 5\n*n : x\n", "NonStringKeyAlias \"n\" (Number 5.0)"},
      {"&k 1: a\n*k : b\n", "NonStringKeyAlias \"k\" (Number 1.0)"},
      {"a: &n\n*n : x\n", "NonStringKeyAlias \"n\" Null"},
      {"a: &n [1]\n*n : x\n", "NonStringKeyAlias \"n\" (Array [...])"},
      {"a: &n yes\n*n : x\n", "NonStringKeyAlias \"n\" (Bool True)"},
      {"[a, b]: c\n", "UnexpectedEvent {_received = Just EventSequenceStart, _expected = Nothing}"},
      {"{a: b}: c\n", "UnexpectedEvent {_received = Just EventMappingStart, _expected = Nothing}"},
      {"? [a]\n: c\n", "UnexpectedEvent {_received = Just EventSequenceStart, _expected = Nothing}"},
  };
  for (const Case& c : cases) EXPECT_EQ(readFailure(c.yaml), c.message) << c.yaml;
}

TEST(YamlReader, SyntaxErrorsCarryLibyamlsProblemContextAndMark) {
  EXPECT_EQ(readFailure("a: [1, 2\n"),
            "InvalidYaml (Just (YamlParseException {yamlProblem = \"did not find expected ',' or ']'\", "
            "yamlContext = \"while parsing a flow sequence\", yamlProblemMark = YamlMark {yamlIndex = 9, "
            "yamlLine = 1, yamlColumn = 0}}))");
  EXPECT_EQ(readFailure("a: b: c\n"),
            "InvalidYaml (Just (YamlParseException {yamlProblem = \"mapping values are not allowed in this "
            "context\", yamlContext = \"\", yamlProblemMark = YamlMark {yamlIndex = 4, yamlLine = 0, "
            "yamlColumn = 4}}))");
  // Bytes that are no UTF-8 are refused by libyaml's reader.
  EXPECT_TRUE(readFailure("a: \xff\n").starts_with("InvalidYaml (Just (YamlParseException {yamlProblem = "));
}

TEST(YamlReader, AMissingFileIsNamedInItsQuotedForm) {
  const Utf8Locale locale;
  const pkigen::testing::TempDir dir;
  const std::string directory = dir.path().string();
  // The expected texts paste the directory in unescaped, so it must hold no quote or backslash.
  ASSERT_EQ(directory.find_first_of("\"\\"), std::string::npos);
  const auto missing = [](const std::string& path) {
    return testing::failureMessage([&] { readYamlFile(path); });
  };
  // A double quote, a backslash, é before a digit, and a byte that UTF-8 cannot decode.
  EXPECT_EQ(missing(directory + "/no\"such\\\xc3\xa9" "1.yaml"),
            "InvalidYaml (Just (YamlException \"Yaml file not found: " + directory +
                "/no\\\"such\\\\\\233\\&1.yaml\"))");
  EXPECT_EQ(missing(directory + "/\xff.yaml"),
            "InvalidYaml (Just (YamlException \"Yaml file not found: " + directory + "/\\56575.yaml\"))");
  // Neither are the bytes of a value past U+10FFFF, nor those of an encoded surrogate.
  EXPECT_EQ(missing(directory + "/\xf4\x90\x80\x80\xed\xa0\x80"),
            "InvalidYaml (Just (YamlException \"Yaml file not found: " + directory +
                "/\\56564\\56464\\56448\\56448\\56557\\56480\\56448\"))");
  // Relative and empty names are printed as given.
  EXPECT_EQ(missing("conf.yaml"), "InvalidYaml (Just (YamlException \"Yaml file not found: conf.yaml\"))");
  EXPECT_EQ(missing(""), "InvalidYaml (Just (YamlException \"Yaml file not found: \"))");
}

// Writes the text to a file, times only readYamlFile, and hands the value back through the
// reference.
double secondsToRead(const std::string& text, ConfigValue& value) {
  const testing::YamlFile file(text);
  const auto start = std::chrono::steady_clock::now();
  value = readYamlFile(file.path());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(YamlReaderRobustness, NestedAliasesAreSharedNotCopied) {
  // Ten levels of ten aliases each: 10^10 leaves if every alias were a copy.
  std::string text = "l0: &l0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  // Each level is a sequence of ten aliases to the level before it.
  for (int level = 1; level <= 10; ++level) {
    const std::string previous = "*l" + std::to_string(level - 1);
    text += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) text += (i == 0 ? "" : ", ") + previous;
    text += "]\n";
  }
  ConfigValue value;
  // timeBoundScale stretches the bound for slower builds.
  EXPECT_LT(secondsToRead(text, value), 1.0 * pkigen::testing::timeBoundScale);
  const auto& top = member(value, "l10").asSequence();
  ASSERT_EQ(top.size(), 10u);
  // sameNode shows that the aliases point at the anchored node itself.
  EXPECT_TRUE(top[0].sameNode(member(value, "l9")));
  EXPECT_TRUE(top[9].sameNode(top[0]));
}

TEST(YamlReaderRobustness, MergesOfMergesStayCheap) {
  // Each mapping merges the one before ten times over and adds a key of its own.
  std::string text = "m0: &m0 {k0: 0}\n";
  // m40 holds k0 through k40, which is 41 keys, however many times each level merges the previous
  // one.
  for (int level = 1; level <= 40; ++level) {
    const std::string previous = "*m" + std::to_string(level - 1);
    text += "m" + std::to_string(level) + ": &m" + std::to_string(level) + " {<<: [";
    for (int i = 0; i < 10; ++i) text += (i == 0 ? "" : ", ") + previous;
    text += "], k" + std::to_string(level) + ": " + std::to_string(level) + "}\n";
  }
  ConfigValue value;
  EXPECT_LT(secondsToRead(text, value), 1.0 * pkigen::testing::timeBoundScale);
  EXPECT_EQ(member(value, "m40").asMapping().size(), 41u);
  EXPECT_EQ(describeMember(member(value, "m40"), "k0"), "number 0e0");
}

TEST(YamlReaderRobustness, ALongChainOfMergesCostsLittleMoreThanItsText) {
  // Copying each merged mapping would hold 8 * 10^6 members for this chain; sharing them keeps
  // the load well inside the budget even in a sanitizer build on a loaded machine.
  constexpr int length = 4000;
  // Each mapping merges only the one before, so m4000 holds 4001 keys.
  std::string text = "m0: &m0 {k0: 0}\n";
  for (int i = 1; i <= length; ++i) {
    const std::string n = std::to_string(i);
    text += "m" + n + ": &m" + n + " {<<: *m" + std::to_string(i - 1) + ", k" + n + ": " + n + "}\n";
  }
  ConfigValue value;
  EXPECT_LT(secondsToRead(text, value), 5.0 * pkigen::testing::timeBoundScale);
  const ConfigValue& last = member(value, "m" + std::to_string(length));
  EXPECT_EQ(last.asMapping().size(), static_cast<std::size_t>(length) + 1);
  EXPECT_EQ(describeMember(last, "k0"), "number 0e0");
  // 3000 prints as 3e3, because trailing zeros go into the exponent.
  EXPECT_EQ(describeMember(last, "k3000"), "number 3e3");
  // Merges carry keys forward only: m10 has no k11.
  EXPECT_EQ(describeMember(member(value, "m10"), "k11"), "absent");
}

// Writes depth opens followed by depth closes. With "- " and an empty close, this gives "- - - "
// on one line, which is a block sequence.
std::string nested(std::size_t depth, std::string_view open, std::string_view close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text + "\n";
}

TEST(YamlReaderRobustness, NestingUpToTheLimitLoads) {
  for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{a: ", "}"}, std::pair{"- ", ""}}) {
    const ConfigValue value = readYamlText(nested(maxNestingDepth, open, close));
    std::size_t levels = 0;
    // Walks down to the innermost value, which is null in all three forms. An empty innermost
    // sequence counts as one level and then stops the walk.
    for (ConfigValue inner = value; inner.kind() != ValueKind::Null; ++levels) {
      if (inner.kind() == ValueKind::Array) {
        inner = inner.asSequence().empty() ? ConfigValue() : inner.asSequence().front();
      } else {
        // Each mapping level holds the key a, so the find result is not null here.
        inner = *inner.asMapping().find("a");
      }
    }
    EXPECT_EQ(levels, maxNestingDepth) << open;
  }
}

TEST(YamlReaderRobustness, DeeperNestingFailsAtOnce) {
  const std::string message = "OtherParseException collections nested deeper than 1000 levels";
  EXPECT_EQ(readFailure(nested(maxNestingDepth + 1, "[", "]")), message);
  EXPECT_EQ(readFailure(nested(maxNestingDepth + 1, "{a: ", "}")), message);
  // The outer "a:" mapping adds one level to the 1000 sequences, which makes 1001.
  EXPECT_EQ(readFailure("a:\n" + nested(maxNestingDepth, "- ", "")), message);
  // libyaml's own cost grows with the square of the flow depth: 100000 levels of "{a: " would
  // take over a minute, 200000 four times that.
  const auto start = std::chrono::steady_clock::now();
  // Depths far past the limit must also fail with the same message. All six reads together must
  // stay within the scaled one-second bound.
  for (const std::size_t depth : {100000, 200000}) {
    EXPECT_EQ(readFailure(nested(depth, "[", "]")), message) << depth;
    EXPECT_EQ(readFailure(nested(depth, "{a: ", "}")), message) << depth;
    EXPECT_EQ(readFailure(nested(depth, "- ", "")), message) << depth;
  }
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0 * pkigen::testing::timeBoundScale);
}

// A release that recursed would overflow the stack here and crash the test program: the crash is
// the failure this test catches. The check at the end only shows that the value was dropped.
TEST(ConfigValueRelease, ATreeOfAMillionLevelsIsReleasedWithoutOverflowingTheStack) {
  ConfigValue value = ConfigValue::string("leaf");
  for (int i = 0; i < 1000000; ++i) {
    // Alternates sequences and mappings, each wrapping the previous value once.
    value = i % 2 == 0 ? ConfigValue::sequence({value}) : ConfigValue::mapping(ConfigMapping().with("k", value));
  }
  // Assigning an empty value drops the whole million-level tree.
  value = ConfigValue();
  EXPECT_EQ(value.kind(), ValueKind::Null);
}

}  // namespace
}  // namespace pkigen::configuration
