/*
 * Holds one parsed configuration value behind a shared, immutable Node whose variant carries a
 * boolean, a number, a string, a sequence or a mapping; an empty handle is the Null kind. Each
 * factory wraps its argument in a fresh const Node, and each accessor checks the held alternative
 * and throws std::logic_error on a mismatch or on Null. The Node destructor passes sequence
 * elements to releaseWithoutRecursion, as ConfigMapping's tree nodes do for mapping members.
 * makeDecimalNumber brings numbers to a single normalized form before they are stored.
 */
#include "configuration/config_value.h"

#include <stdexcept>
#include <utility>
#include <variant>

#include "configuration/release_without_recursion.h"

namespace pkigen::configuration {

struct ConfigValue::Node {
  using Content = std::variant<bool, DecimalNumber, std::string, std::vector<ConfigValue>, ConfigMapping>;
  Content content;

  // The in_place_type tag selects the alternative explicitly, so a value is never stored as a
  // different alternative it happens to convert to.
  template <typename T>
  Node(std::in_place_type_t<T> kind, T value) : content(kind, std::move(value)) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() {
    if (auto* elements = std::get_if<std::vector<ConfigValue>>(&content)) {
      for (ConfigValue& element : *elements) releaseWithoutRecursion(element);
    }
    // A mapping's members go the same way from the destructor of its tree nodes.
  }
};

// Moving the pointer out leaves value empty, so it reads as Null afterwards.
void releaseWithoutRecursion(ConfigValue& value) { releaseWithoutRecursion(std::move(value.node_)); }

namespace {

const mpz_class ten = 10;

template <typename T>
const T& contentAs(const std::shared_ptr<const ConfigValue::Node>& node, const char* what) {
  // An empty handle gives nullptr just like a wrong alternative, so calling an accessor on Null
  // also throws.
  const T* content = node ? std::get_if<T>(&node->content) : nullptr;
  if (content == nullptr) throw std::logic_error(std::string("ConfigValue is not ") + what);
  return *content;
}

// Kinds go by the content's type, not by its place among the alternatives, so reordering them
// cannot mislabel a value; an alternative without a kind of its own does not compile.
struct KindOfContent {
  ValueKind operator()(bool) const { return ValueKind::Boolean; }
  ValueKind operator()(const DecimalNumber&) const { return ValueKind::Number; }
  ValueKind operator()(const std::string&) const { return ValueKind::String; }
  ValueKind operator()(const std::vector<ConfigValue>&) const { return ValueKind::Array; }
  ValueKind operator()(const ConfigMapping&) const { return ValueKind::Object; }
  template <typename Other>
  ValueKind operator()(const Other&) const = delete;
};

}  // namespace

// Zero has no finite count of factors of ten, so it is fixed as {0, 0} before mpz_remove runs.
DecimalNumber makeDecimalNumber(mpz_class coefficient, mpz_class exponent) {
  if (coefficient == 0) return {0, 0};
  mpz_class stripped;
  // Trailing decimal zeros move from the coefficient into the exponent. For example, 1200 with
  // exponent -3 loses two factors of ten and becomes 12 with exponent -1.
  const mp_bitcnt_t zeros = mpz_remove(stripped.get_mpz_t(), coefficient.get_mpz_t(), ten.get_mpz_t());
  coefficient = std::move(stripped);
  exponent += zeros;
  return {std::move(coefficient), std::move(exponent)};
}

// Leaves node_ empty, which kind() reports as Null.
ConfigValue::ConfigValue() = default;

ConfigValue ConfigValue::boolean(bool value) {
  return ConfigValue(std::make_shared<const Node>(std::in_place_type<bool>, value));
}

ConfigValue ConfigValue::number(DecimalNumber value) {
  return ConfigValue(std::make_shared<const Node>(std::in_place_type<DecimalNumber>, std::move(value)));
}

ConfigValue ConfigValue::string(std::string utf8) {
  return ConfigValue(std::make_shared<const Node>(std::in_place_type<std::string>, std::move(utf8)));
}

ConfigValue ConfigValue::sequence(std::vector<ConfigValue> elements) {
  return ConfigValue(std::make_shared<const Node>(std::in_place_type<std::vector<ConfigValue>>, std::move(elements)));
}

ConfigValue ConfigValue::mapping(ConfigMapping members) {
  return ConfigValue(std::make_shared<const Node>(std::in_place_type<ConfigMapping>, std::move(members)));
}

ValueKind ConfigValue::kind() const {
  // Checked before visiting, since there is no Node to visit.
  if (!node_) return ValueKind::Null;
  return std::visit(KindOfContent{}, node_->content);
}

bool ConfigValue::asBoolean() const { return contentAs<bool>(node_, "a boolean"); }
const DecimalNumber& ConfigValue::asNumber() const { return contentAs<DecimalNumber>(node_, "a number"); }
const std::string& ConfigValue::asString() const { return contentAs<std::string>(node_, "a string"); }
const std::vector<ConfigValue>& ConfigValue::asSequence() const {
  return contentAs<std::vector<ConfigValue>>(node_, "a sequence");
}
const ConfigMapping& ConfigValue::asMapping() const { return contentAs<ConfigMapping>(node_, "a mapping"); }

std::string valueKindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Object: return "Object";
    case ValueKind::Array: return "Array";
    case ValueKind::String: return "String";
    case ValueKind::Number: return "Number";
    case ValueKind::Boolean: return "Boolean";
    case ValueKind::Null: return "Null";
  }
  // Reached only for a value outside the listed enumerators, such as one produced by a cast.
  throw std::logic_error("unknown value kind");
}

std::string valueKindName(const ConfigValue& value) { return valueKindName(value.kind()); }

}  // namespace pkigen::configuration
