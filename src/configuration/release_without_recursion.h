#pragma once

#include <memory>

namespace pkigen::configuration {

// Drops one reference to a node of the value tree. The destructors of tree nodes hand their
// children here instead of letting them go themselves, so that the release of a tree nested
// many thousand levels deep runs in a loop, not down the call stack.
void releaseWithoutRecursion(std::shared_ptr<const void> node);

}  // namespace pkigen::configuration
