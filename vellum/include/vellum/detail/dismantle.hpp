#pragma once
// Frees the shared nodes of a tree without a destructor call per level.
#include <memory>
#include <vector>

namespace vellum::detail {

// Called from the destructor of a node: the children that die with it (the
// only owner is this node) are emptied here, from a list of pending nodes,
// so that each destructor frees a node whose children are already gone.
// `ptr(child)` gives the child's std::shared_ptr<const Node>; nodes hold
// their children in the member `children`.
template <class Node, class Child, class Ptr>
void dismantleChildren(std::vector<Child>& children, Ptr ptr) {
  std::vector<std::shared_ptr<const Node>> pending;
  const auto takeApart = [&](std::vector<Child>& kids) {
    for (Child& k : kids) {
      std::shared_ptr<const Node>& p = ptr(k);
      if (p && p.use_count() == 1 && !p->children.empty()) pending.push_back(std::move(p));
    }
  };
  takeApart(children);
  while (!pending.empty()) {
    std::shared_ptr<const Node> n = std::move(pending.back());
    pending.pop_back();
    takeApart(const_cast<Node&>(*n).children);
  }
}

}  // namespace vellum::detail
