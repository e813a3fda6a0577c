#include "configuration/config_mapping.h"

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "configuration/config_value.h"
#include "configuration/release_without_recursion.h"

namespace pkigen::configuration {

struct ConfigMapping::Node {
  // Shared, because rebuilding a path of the tree copies the nodes on it, and a key can be long.
  std::shared_ptr<const std::string> key;
  ConfigValue value;
  std::uint64_t priority;             // at least that of every node below
  std::shared_ptr<const Node> left;   // keys before this one
  std::shared_ptr<const Node> right;  // keys after this one

  Node(std::shared_ptr<const std::string> k, ConfigValue v, std::uint64_t p, std::shared_ptr<const Node> l,
       std::shared_ptr<const Node> r)
      : key(std::move(k)), value(std::move(v)), priority(p), left(std::move(l)), right(std::move(r)) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() {
    releaseWithoutRecursion(std::move(left));
    releaseWithoutRecursion(std::move(right));
    releaseWithoutRecursion(value);
  }
};

namespace {

using Tree = std::shared_ptr<const ConfigMapping::Node>;

// Priorities must not be predictable from the keys, or a file could choose keys that make the
// tree as deep as it is long.
std::uint64_t freshPriority() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return generator();
}

Tree makeNode(const ConfigMapping::Node& like, Tree left, Tree right) {
  return std::make_shared<const ConfigMapping::Node>(like.key, like.value, like.priority, std::move(left),
                                                     std::move(right));
}

// The same tree unless a subtree changed.
Tree rebuilt(const Tree& tree, Tree left, Tree right) {
  if (left == tree->left && right == tree->right) return tree;
  return makeNode(*tree, std::move(left), std::move(right));
}

struct Split {
  Tree before;
  Tree match;  // the node holding the key itself, if any
  Tree after;
};

// Recurses as deep as the tree, which random priorities keep logarithmic in its size.
Split split(const Tree& tree, std::string_view key) {
  if (!tree) return {};
  const int order = key.compare(*tree->key);
  if (order == 0) return {tree->left, tree, tree->right};
  if (order < 0) {
    Split below = split(tree->left, key);
    return {std::move(below.before), std::move(below.match), rebuilt(tree, std::move(below.after), tree->right)};
  }
  Split below = split(tree->right, key);
  return {rebuilt(tree, tree->left, std::move(below.before)), std::move(below.match), std::move(below.after)};
}

// All members of both; where both hold a key, the preferred tree's value wins.
Tree unite(const Tree& preferred, const Tree& other) {
  if (!preferred) return other;
  if (!other || preferred == other) return preferred;
  if (preferred->priority >= other->priority) {
    Split parts = split(other, *preferred->key);
    return rebuilt(preferred, unite(preferred->left, parts.before), unite(preferred->right, parts.after));
  }
  Split parts = split(preferred, *other->key);
  Tree left = unite(parts.before, other->left);
  Tree right = unite(parts.after, other->right);
  if (!parts.match) return rebuilt(other, std::move(left), std::move(right));
  return std::make_shared<const ConfigMapping::Node>(other->key, parts.match->value, other->priority, std::move(left),
                                                     std::move(right));
}

}  // namespace

const ConfigValue* ConfigMapping::find(std::string_view key) const {
  const Node* node = root_.get();
  while (node != nullptr) {
    const int order = key.compare(*node->key);
    if (order == 0) return &node->value;
    node = order < 0 ? node->left.get() : node->right.get();
  }
  return nullptr;
}

std::size_t ConfigMapping::size() const {
  std::size_t count = 0;
  std::vector<const Node*> pending;
  if (root_) pending.push_back(root_.get());
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    ++count;
    if (node->left) pending.push_back(node->left.get());
    if (node->right) pending.push_back(node->right.get());
  }
  return count;
}

ConfigMapping ConfigMapping::with(std::string key, ConfigValue value) const {
  auto single = std::make_shared<const Node>(std::make_shared<const std::string>(std::move(key)), std::move(value),
                                             freshPriority(), nullptr, nullptr);
  return ConfigMapping(unite(single, root_));
}

ConfigMapping ConfigMapping::unitedWith(const ConfigMapping& other) const {
  return ConfigMapping(unite(root_, other.root_));
}

}  // namespace pkigen::configuration
