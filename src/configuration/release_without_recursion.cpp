#include "configuration/release_without_recursion.h"

#include <utility>
#include <vector>

namespace pkigen::configuration {

void releaseWithoutRecursion(std::shared_ptr<const void> node) {
  if (!node) return;
  // Nodes whose last reference is gone wait here; a destructor that runs while the outermost
  // call drains the list only adds its children to it.
  thread_local std::vector<std::shared_ptr<const void>> pending;
  thread_local bool draining = false;
  pending.push_back(std::move(node));
  if (draining) return;
  draining = true;
  while (!pending.empty()) {
    std::shared_ptr<const void> next = std::move(pending.back());
    pending.pop_back();
    next.reset();
  }
  draining = false;
}

}  // namespace pkigen::configuration
