#pragma once

#include <cstddef>
#include <string>

#include "configuration/config_value.h"

namespace pkigen::configuration {

// Files nesting collections deeper than this are refused. libyaml's scanner looks over every open
// flow level on each token it reads, so a file costs its size times its flow depth, and one that
// only opens brackets costs the square of its depth: 100,000 levels of "{a: " take over a minute.
// No configuration comes near a thousand levels, and at a thousand a file of any depth is refused
// within a few milliseconds, while a file nested to the limit throughout reads at about a
// megabyte a second (bench/nesting_bench times both).
inline constexpr std::size_t maxNestingDepth = 1000;

// The value of the one YAML document in the file at path (null for a file without any), read
// whole with libyaml's event parser: plain scalars typed (see scalarValue), keys never typed,
// anchors and aliases resolved by sharing the anchored value, "<<" merge keys applied, the later
// of two equal keys kept. Nesting is read without recursion, up to maxNestingDepth levels.
//
// Every failure is raised as a credentials::UserError whose message is the failure's text form:
//   InvalidYaml (Just (YamlException "Yaml file not found: <path>"))   the file cannot be opened
//   InvalidYaml (Just (YamlException "Yaml out of memory"))             no parser could be set up
//   InvalidYaml (Just (YamlParseException {yamlProblem = ..., yamlContext = ...,
//     yamlProblemMark = YamlMark {yamlIndex = i, yamlLine = l, yamlColumn = c}}))   a syntax error
//   UnexpectedEvent {_received = ..., _expected = ...}   e.g. a second document, a sequence as key
//   UnknownAlias {_anchorName = "<name>"}                an alias before (or without) its anchor
//   NonStringKeyAlias "<name>" <value>                   an alias key that stands for no string
//   OtherParseException collections nested deeper than <maxNestingDepth> levels
// with each text in double quotes escaped by credentials::quotedLiteral. The path in the first is
// shown as the characters the locale decodes from its bytes.
ConfigValue readYamlFile(const std::string& path);

}  // namespace pkigen::configuration
