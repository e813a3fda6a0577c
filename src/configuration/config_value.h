#pragma once

#include <gmpxx.h>

#include <memory>
#include <string>
#include <vector>

#include "configuration/config_mapping.h"

namespace pkigen::configuration {

// An exact decimal, coefficient times ten to the power exponent, kept in lowest terms: the
// coefficient is not a multiple of ten, and zero is 0e0. The exponent is as unbounded as the
// coefficient, so that no text the reader accepts can overflow it.
struct DecimalNumber {
  mpz_class coefficient;
  mpz_class exponent;

  bool operator==(const DecimalNumber& other) const {
    return coefficient == other.coefficient && exponent == other.exponent;
  }
};

// Brings any coefficient and exponent into lowest terms.
DecimalNumber makeDecimalNumber(mpz_class coefficient, mpz_class exponent);

enum class ValueKind { Object, Array, String, Number, Boolean, Null };

// One node of the value tree read from a configuration file. Nodes are immutable and shared:
// copying a value, or reaching the same anchored value through many aliases, never copies the
// tree below it. Releasing a value never recurses, so trees of any depth can be dropped.
class ConfigValue {
 public:
  struct Node;

  ConfigValue();  // null
  static ConfigValue boolean(bool value);
  static ConfigValue number(DecimalNumber value);
  static ConfigValue string(std::string utf8);
  static ConfigValue sequence(std::vector<ConfigValue> elements);
  static ConfigValue mapping(ConfigMapping members);

  ValueKind kind() const;
  // Each accessor requires the matching kind.
  bool asBoolean() const;
  const DecimalNumber& asNumber() const;
  const std::string& asString() const;
  const std::vector<ConfigValue>& asSequence() const;
  const ConfigMapping& asMapping() const;

  // The node itself, the same for every copy of this value and for no other value while it lives
  // (nullptr for null).
  const void* identity() const { return node_.get(); }
  bool sameNode(const ConfigValue& other) const { return node_ == other.node_; }

 private:
  explicit ConfigValue(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  friend void releaseWithoutRecursion(ConfigValue& value);

  std::shared_ptr<const Node> node_;
};

// The word that decoding messages use for a kind: "Object", "Array", "String", "Number",
// "Boolean" or "Null".
std::string valueKindName(ValueKind kind);
std::string valueKindName(const ConfigValue& value);

}  // namespace pkigen::configuration
