#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pkigen::configuration {

class ConfigValue;

// The members of a mapping: unique UTF-8 keys, each with a value. Immutable and persistent:
// adding to a mapping or uniting two shares every untouched part with the originals, so a
// chain of merge keys, each building on the last, costs little more than its own members.
// (A treap ordered by key; random priorities keep it shallow whatever keys a file holds.)
class ConfigMapping {
 public:
  struct Node;

  ConfigMapping() = default;  // no members

  // The value under exactly this key (same bytes), or nullptr.
  const ConfigValue* find(std::string_view key) const;
  std::size_t size() const;
  bool empty() const { return root_ == nullptr; }

  // This mapping with key set to value, replacing any member with that key.
  ConfigMapping with(std::string key, ConfigValue value) const;
  // The members of this mapping, then those of other whose keys this one lacks.
  ConfigMapping unitedWith(const ConfigMapping& other) const;

 private:
  explicit ConfigMapping(std::shared_ptr<const Node> root) : root_(std::move(root)) {}

  std::shared_ptr<const Node> root_;
};

}  // namespace pkigen::configuration
