/*
 * Reads the single YAML document of a file into a ConfigValue by pulling libyaml events. Parser
 * and InputFile own the libyaml parser and the open file for the length of readYamlFile. Event
 * holds only the latest pulled event. DocumentBuilder turns the events between document start and
 * end into a value; it keeps the collections still open on its own stack, anchored values in a
 * name table, and the results of merged sequences in a cache. readYamlFile checks the stream and
 * document framing around the builder. Each failure is thrown as a UserError whose text is built
 * here.
 */
#include "configuration/yaml_reader.h"

#include <yaml.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "configuration/decoding.h"
#include "configuration/scalar_typing.h"
#include "credentials/failures.h"
#include "credentials/locale_text.h"
#include "credentials/quoted_literal.h"
#include "credentials/utf8.h"

namespace pkigen::configuration {

namespace {

using credentials::decodeLocaleText;
using credentials::quotedLiteral;

// A scalar carrying exactly this explicit tag is passed to scalarValue as tagged as a string.
constexpr const char* stringTag = "tag:yaml.org,2002:str";
// Matched against the raw key text, so a quoted "<<" key merges as well: key style is not kept.
constexpr std::string_view mergeKey = "<<";

[[noreturn]] void fail(const std::string& text) { throw credentials::UserError(text); }

// Wraps a message in the YamlException form, with the message quoted by quotedLiteral.
std::string yamlExceptionText(const std::string& text) {
  return "InvalidYaml (Just (YamlException " + quotedLiteral(std::string_view(text)) + "))";
}

// Text as the file holds it, as well-formed UTF-8.
std::string utf8Text(const unsigned char* bytes, std::size_t length) {
  // A null pointer, whatever the length, gives the empty string.
  if (bytes == nullptr) return {};
  return credentials::encodeUtf8(
      credentials::decodeUtf8(std::string_view(reinterpret_cast<const char*>(bytes), length)));
}

// For NUL-terminated texts such as anchor names; the length is taken with strlen.
std::string utf8Text(const unsigned char* text) {
  return text == nullptr ? std::string() : utf8Text(text, std::strlen(reinterpret_cast<const char*>(text)));
}

class Parser {
 public:
  // ready_ records whether initialization succeeded, and the destructor deletes the parser only
  // then. Copying is deleted because two copies would both delete one parser state.
  Parser() : ready_(yaml_parser_initialize(&parser_) != 0) {}
  ~Parser() {
    if (ready_) yaml_parser_delete(&parser_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  bool ready() const { return ready_; }
  yaml_parser_t* get() { return &parser_; }

 private:
  yaml_parser_t parser_;
  bool ready_;
};

class InputFile {
 public:
  // A failed fopen leaves file_ null; readYamlFile checks for that before handing the file to
  // libyaml.
  explicit InputFile(const std::string& path) : file_(std::fopen(path.c_str(), "r")) {}
  ~InputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  FILE* get() const { return file_; }

 private:
  FILE* file_;
};

// The event last pulled from the parser; each pull releases the one before.
class Event {
 public:
  explicit Event(Parser& parser) : parser_(parser) {}
  ~Event() { release(); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Releases the previous event first, so a returned reference stays valid only until the next
  // call or until this Event is destroyed. held_ is set only after a successful parse, so after a
  // syntax failure the destructor does not delete an event that was never filled.
  const yaml_event_t& next() {
    release();
    if (yaml_parser_parse(parser_.get(), &event_) == 0) failSyntax();
    held_ = true;
    return event_;
  }

 private:
  void release() {
    if (held_) yaml_event_delete(&event_);
    held_ = false;
  }

  // Builds the failure text from the parser's problem, context and problem mark; a null problem or
  // context is shown as an empty quoted string.
  [[noreturn]] void failSyntax() {
    const yaml_parser_t& parser = *parser_.get();
    const std::string problem = parser.problem != nullptr ? parser.problem : "";
    const std::string context = parser.context != nullptr ? parser.context : "";
    fail("InvalidYaml (Just (YamlParseException {yamlProblem = " + quotedLiteral(std::string_view(problem)) +
         ", yamlContext = " + quotedLiteral(std::string_view(context)) + ", yamlProblemMark = YamlMark {yamlIndex = " +
         std::to_string(parser.problem_mark.index) + ", yamlLine = " + std::to_string(parser.problem_mark.line) +
         ", yamlColumn = " + std::to_string(parser.problem_mark.column) + "}}))");
  }

  Parser& parser_;
  yaml_event_t event_{};
  bool held_ = false;
};

// The text form of an event used in UnexpectedEvent. Scalars and aliases carry their quoted
// content, and YAML_NO_EVENT or any unlisted type gives "Nothing".
std::string eventText(const yaml_event_t& event) {
  switch (event.type) {
    case YAML_STREAM_START_EVENT: return "Just EventStreamStart";
    case YAML_STREAM_END_EVENT: return "Just EventStreamEnd";
    case YAML_DOCUMENT_START_EVENT: return "Just EventDocumentStart";
    case YAML_DOCUMENT_END_EVENT: return "Just EventDocumentEnd";
    case YAML_SEQUENCE_END_EVENT: return "Just EventSequenceEnd";
    case YAML_MAPPING_END_EVENT: return "Just EventMappingEnd";
    case YAML_SEQUENCE_START_EVENT: return "Just EventSequenceStart";
    case YAML_MAPPING_START_EVENT: return "Just EventMappingStart";
    case YAML_SCALAR_EVENT:
      return "Just (EventScalar " +
             quotedLiteral(std::string_view(utf8Text(event.data.scalar.value, event.data.scalar.length))) + ")";
    case YAML_ALIAS_EVENT:
      return "Just (EventAlias " + quotedLiteral(std::string_view(utf8Text(event.data.alias.anchor))) + ")";
    case YAML_NO_EVENT: break;
  }
  return "Nothing";
}

[[noreturn]] void failUnexpected(const yaml_event_t& received, const std::string& expected) {
  fail("UnexpectedEvent {_received = " + eventText(received) + ", _expected = " + expected + "}");
}

// Pulls one event and fails unless it has the given type; expected is only the text shown in the
// failure.
void expectEvent(Event& events, yaml_event_type_t type, const std::string& expected) {
  const yaml_event_t& event = events.next();
  if (event.type != type) failUnexpected(event, expected);
}

// A short text form of a value: its scalar content, or only the kind of a collection, so that
// it stays small whatever an alias stands for.
std::string valueText(const ConfigValue& value) {
  switch (value.kind()) {
    case ValueKind::Null: return "Null";
    case ValueKind::Boolean: return value.asBoolean() ? "(Bool True)" : "(Bool False)";
    case ValueKind::Number: return "(Number " + numberText(value.asNumber()) + ")";
    case ValueKind::String: return "(String " + quotedLiteral(std::string_view(value.asString())) + ")";
    case ValueKind::Array: return "(Array [...])";
    case ValueKind::Object: return "(Object {...})";
  }
  return valueKindName(value);
}

// Every style not listed here, the any-style value included, maps to Plain.
ScalarStyle styleOf(yaml_scalar_style_t style) {
  switch (style) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE: return ScalarStyle::SingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE: return ScalarStyle::DoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE: return ScalarStyle::Literal;
    case YAML_FOLDED_SCALAR_STYLE: return ScalarStyle::Folded;
    default: return ScalarStyle::Plain;
  }
}

std::optional<std::string> anchorOf(const unsigned char* anchor) {
  if (anchor == nullptr) return std::nullopt;
  return utf8Text(anchor);
}

struct SequenceUnderWay {
  std::vector<ConfigValue> elements;
};

// A key of nullopt means the mapping's next scalar or alias is read as a key; once a key is set,
// the next completed value is its value.
struct MappingUnderWay {
  ConfigMapping written;              // members written here; of two equal keys the later
  std::vector<ConfigMapping> merged;  // mappings merged in, in file order; the earlier wins
  std::optional<std::string> key;     // the key whose value comes next
};

// The anchor is recorded only when the collection closes. An alias to that anchor name from inside
// the collection therefore finds no entry, or an earlier value of the same name.
struct Collection {
  std::variant<SequenceUnderWay, MappingUnderWay> content;
  std::optional<std::string> anchor;
};

// Builds the value of one document from its events, keeping the collections under way on an
// explicit stack rather than the call stack.
class DocumentBuilder {
 public:
  explicit DocumentBuilder(Event& events) : events_(events) {}

  // Each event either completes a value or changes the stack. A completed value is returned when
  // no collection is open, which makes it the document's root, and is otherwise added to the
  // innermost collection. For "a: [1]": the mapping opens, "a" becomes the key, the sequence
  // opens, 1 is added to the sequence, the sequence end closes it and adds it under a, and the
  // mapping end closes the mapping with the stack empty, so it is returned.
  ConfigValue build() {
    while (true) {
      std::optional<ConfigValue> complete = step(events_.next());
      if (!complete) continue;
      if (open_.empty()) return std::move(*complete);
      add(std::move(*complete));
    }
  }

 private:
  MappingUnderWay* mappingAwaitingKey() {
    if (open_.empty()) return nullptr;
    auto* mapping = std::get_if<MappingUnderWay>(&open_.back().content);
    return mapping != nullptr && !mapping->key ? mapping : nullptr;
  }

  // The value that the event completes, if any.
  std::optional<ConfigValue> step(const yaml_event_t& event) {
    // Taken before the switch, while the stack still shows the collection this event belongs to.
    MappingUnderWay* awaitingKey = mappingAwaitingKey();
    switch (event.type) {
      case YAML_SCALAR_EVENT: {
        std::string text = utf8Text(event.data.scalar.value, event.data.scalar.length);
        const std::optional<std::string> anchor = anchorOf(event.data.scalar.anchor);
        const bool taggedAsString = event.data.scalar.tag != nullptr &&
                                    std::strcmp(reinterpret_cast<const char*>(event.data.scalar.tag), stringTag) == 0;
        if (awaitingKey != nullptr) {
          // The key keeps its raw text, while its anchor stores the value as scalarValue types it,
          // so an alias to that anchor elsewhere yields the typed value.
          if (anchor) remember(*anchor, scalarValue(text, styleOf(event.data.scalar.style), taggedAsString));
          awaitingKey->key = std::move(text);
          return std::nullopt;
        }
        ConfigValue value = scalarValue(std::move(text), styleOf(event.data.scalar.style), taggedAsString);
        if (anchor) remember(*anchor, value);
        return value;
      }
      case YAML_ALIAS_EVENT: {
        const std::string name = utf8Text(event.data.alias.anchor);
        const auto found = anchors_.find(name);
        if (found == anchors_.end()) fail("UnknownAlias {_anchorName = " + quotedLiteral(std::string_view(name)) + "}");
        // An alias used as a key must stand for a String; any other kind fails with valueText's
        // short form, so a large anchored collection is not printed.
        if (awaitingKey != nullptr) {
          if (found->second.kind() != ValueKind::String) {
            fail("NonStringKeyAlias " + quotedLiteral(std::string_view(name)) + " " + valueText(found->second));
          }
          awaitingKey->key = found->second.asString();
          return std::nullopt;
        }
        return found->second;
      }
      // A collection in key position is refused as an unexpected event.
      case YAML_SEQUENCE_START_EVENT:
        if (awaitingKey != nullptr) failUnexpected(event, "Nothing");
        open(Collection{SequenceUnderWay{}, anchorOf(event.data.sequence_start.anchor)});
        return std::nullopt;
      case YAML_MAPPING_START_EVENT:
        if (awaitingKey != nullptr) failUnexpected(event, "Nothing");
        open(Collection{MappingUnderWay{}, anchorOf(event.data.mapping_start.anchor)});
        return std::nullopt;
      // Closes only when the innermost open collection is a sequence; any other end falls through
      // to the unexpected-event failure.
      case YAML_SEQUENCE_END_EVENT:
        if (open_.empty() || !std::holds_alternative<SequenceUnderWay>(open_.back().content)) break;
        return close([](Collection& c) {
          return ConfigValue::sequence(std::move(std::get<SequenceUnderWay>(c.content).elements));
        });
      case YAML_MAPPING_END_EVENT:
        // A non-null awaitingKey means the innermost collection is a mapping with no key waiting
        // for a value, the only state in which it may close.
        if (awaitingKey == nullptr) break;
        return close([](Collection& c) {
          MappingUnderWay& mapping = std::get<MappingUnderWay>(c.content);
          ConfigMapping fromMerges;
          // The merged mappings are first united in file order, and the written members are then
          // united with that result, written first. If unitedWith keeps its receiver's member on
          // equal keys, written {a: 1} with merges {a: 2, b: 3} and then {b: 4} gives {a: 1, b:
          // 3}.
          for (const ConfigMapping& merged : mapping.merged) fromMerges = fromMerges.unitedWith(merged);
          return ConfigValue::mapping(mapping.written.unitedWith(fromMerges));
        });
      default: break;
    }
    // Reached by stream or document events inside a document and by end events that do not match
    // the innermost collection.
    failUnexpected(event, "Nothing");
  }

  void open(Collection collection) {
    // The check comes before the push, so up to maxNestingDepth collections may be open at once
    // and the next one is refused.
    if (open_.size() >= maxNestingDepth) {
      fail("OtherParseException collections nested deeper than " + std::to_string(maxNestingDepth) + " levels");
    }
    open_.push_back(std::move(collection));
  }

  template <typename Build>
  ConfigValue close(Build build) {
    // The collection is popped before its value is built, so the anchor is stored with the
    // finished value, and the caller adds that value to the new innermost collection or returns it
    // as the root.
    Collection collection = std::move(open_.back());
    open_.pop_back();
    ConfigValue value = build(collection);
    if (collection.anchor) remember(*collection.anchor, value);
    return value;
  }

  // insert_or_assign lets a reused anchor name replace the earlier value, so later aliases get the
  // newest one.
  void remember(const std::string& anchor, const ConfigValue& value) { anchors_.insert_or_assign(anchor, value); }

  // Only called while a collection is open. For a mapping, a key is always set here, because step
  // completes no value while a key is awaited.
  void add(ConfigValue value) {
    Collection& parent = open_.back();
    if (auto* sequence = std::get_if<SequenceUnderWay>(&parent.content)) {
      sequence->elements.push_back(std::move(value));
      return;
    }
    MappingUnderWay& mapping = std::get<MappingUnderWay>(parent.content);
    std::string key = std::move(*mapping.key);
    // Cleared so that the mapping's next scalar or alias is read as a key again.
    mapping.key.reset();
    // A "<<" value that is neither a mapping nor a sequence is stored as an ordinary member under
    // the key "<<".
    if (key == mergeKey) {
      if (value.kind() == ValueKind::Object) {
        mapping.merged.push_back(value.asMapping());
        return;
      }
      if (value.kind() == ValueKind::Array) {
        mapping.merged.push_back(mergedElements(value));
        return;
      }
    }
    mapping.written = mapping.written.with(std::move(key), std::move(value));
  }

  // The mapping elements of a sequence united, the earlier winning. Kept per sequence, since an
  // anchored sequence can be merged many times over.
  ConfigMapping mergedElements(const ConfigValue& sequence) {
    // Keyed by the value's identity, so every merge of one anchored sequence reuses the first
    // result; elements that are not mappings are skipped.
    const auto known = mergedSequences_.find(sequence.identity());
    if (known != mergedSequences_.end()) return known->second.second;
    ConfigMapping united;
    for (const ConfigValue& element : sequence.asSequence()) {
      if (element.kind() == ValueKind::Object) united = united.unitedWith(element.asMapping());
    }
    mergedSequences_.emplace(sequence.identity(), std::make_pair(sequence, united));
    return united;
  }

  Event& events_;
  std::vector<Collection> open_;
  // Filled as anchors are met, so an alias can only reach a value anchored earlier in the file.
  std::unordered_map<std::string, ConfigValue> anchors_;
  // Holds each sequence as well, so that its identity is not reused while it is a key here.
  std::unordered_map<const void*, std::pair<ConfigValue, ConfigMapping>> mergedSequences_;
};

}  // namespace

// The parser and the file are both released when this returns or throws. A missing file is
// reported with its path decoded by the locale.
ConfigValue readYamlFile(const std::string& path) {
  Parser parser;
  if (!parser.ready()) fail(yamlExceptionText("Yaml out of memory"));
  InputFile file(path);
  if (file.get() == nullptr) {
    fail("InvalidYaml (Just (YamlException " + quotedLiteral(U"Yaml file not found: " + decodeLocaleText(path)) + "))");
  }
  yaml_parser_set_input_file(parser.get(), file.get());

  Event events(parser);
  expectEvent(events, YAML_STREAM_START_EVENT, "Just EventStreamStart");
  const yaml_event_t& first = events.next();
  // A stream with no document gives the default ConfigValue. first is used before the next pull,
  // which would invalidate it.
  if (first.type == YAML_STREAM_END_EVENT) return ConfigValue();
  if (first.type != YAML_DOCUMENT_START_EVENT) failUnexpected(first, "Just EventDocumentStart");
  ConfigValue document = DocumentBuilder(events).build();
  // Only the document end and the stream end may follow the root, so a second document fails as an
  // unexpected event.
  expectEvent(events, YAML_DOCUMENT_END_EVENT, "Just EventDocumentEnd");
  expectEvent(events, YAML_STREAM_END_EVENT, "Just EventStreamEnd");
  return document;
}

}  // namespace pkigen::configuration
