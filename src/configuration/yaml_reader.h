#pragma once

#include <cstddef>
#include <string>

#include "configuration/config_value.h"

namespace pkigen::configuration {

// libyaml's scanner spends time in proportion to the depth of flow nesting on every token, so
// deep nesting turns a file of a few megabytes into minutes of parsing. No configuration needs
// more than a handful of levels; past this many the file is refused before that cost builds up.
inline constexpr std::size_t maxNestingDepth = 128;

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
