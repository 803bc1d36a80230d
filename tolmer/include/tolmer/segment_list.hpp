#pragma once
// SegmentList: the immutable list of a stack chunk's frames, its own frames
// followed by the next chunk's list, shared rather than copied.
//
//   tolmer::SegmentList<int> tail{3, 4};
//   tolmer::SegmentList<int> list({1, 2}, tail);   // 1, 2, 3, 4; tail's cells shared
//   list[2];                                       // 3, logarithmic in the segments
//   tolmer::show(list);                            // "[1,2,3,4]"
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lumo/show.hpp"

namespace tolmer {

namespace detail {
// Deletes through a queue on the releasing thread, so that a long chain of
// lists (each holding the next through a shared tail, or through a frame
// that holds a whole stack) is taken apart in a loop, never by recursion.
template <class Node>
struct QueuedDelete {
  void operator()(const Node* n) const noexcept {
    thread_local const Node* queue = nullptr;
    thread_local bool draining = false;
    n->queued_ = queue;
    queue = n;
    if (draining) return;
    draining = true;
    while (queue) {
      const Node* next = queue;
      queue = next->queued_;
      delete next;  // may queue more nodes
    }
    draining = false;
  }
};
}  // namespace detail

// An immutable list made of shared segments: a segment of its own followed
// by the cells of another list, shared rather than copied.  A stack chunk's
// frame list is its own frames followed by the next chunk's list, so a
// snapshot of many chunks holds every frame once.  Indexing walks the
// segments by skips of 1, 2, 4, ... segments (logarithmic in their number);
// iteration visits the cells in order.
template <class T>
class SegmentList {
  struct Node {
    std::vector<T> items;
    std::shared_ptr<const Node> tail;
    std::size_t size = 0;             // items.size() + the tail's size
    std::vector<const Node*> skips;   // skips[k]: the node 2^k segments on
    mutable const Node* queued_ = nullptr;
  };

 public:
  using value_type = T;
  using size_type = std::size_t;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    const_iterator() = default;
    reference operator*() const { return node_->items[i_]; }
    pointer operator->() const { return &node_->items[i_]; }
    const_iterator& operator++() {
      if (++i_ == node_->items.size()) settle(node_->tail.get());
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.node_ == b.node_ && a.i_ == b.i_;
    }

   private:
    friend class SegmentList;
    explicit const_iterator(const Node* n) { settle(n); }
    // The first cell at or after the start of n (empty segments skipped).
    void settle(const Node* n) {
      while (n && n->items.empty()) n = n->tail.get();
      node_ = n;
      i_ = 0;
    }
    const Node* node_ = nullptr;
    std::size_t i_ = 0;
  };
  using iterator = const_iterator;

  SegmentList() = default;
  SegmentList(std::vector<T> items) : SegmentList(std::move(items), SegmentList()) {}  // NOLINT: from a list
  SegmentList(std::initializer_list<T> items) : SegmentList(std::vector<T>(items)) {}
  // `items` followed by the cells of `tail`, which are shared, not copied.
  SegmentList(std::vector<T> items, SegmentList tail) {
    if (items.empty()) {
      head_ = std::move(tail.head_);
      return;
    }
    auto* n = new Node{std::move(items), std::move(tail.head_), 0, {}};
    n->size = n->items.size() + (n->tail ? n->tail->size : 0);
    // skips[k + 1] is skips[k]'s own skips[k]: twice as far.
    if (n->tail) n->skips.push_back(n->tail.get());
    while (!n->skips.empty() && n->skips.size() - 1 < n->skips.back()->skips.size())
      n->skips.push_back(n->skips.back()->skips[n->skips.size() - 1]);
    head_ = std::shared_ptr<const Node>(n, detail::QueuedDelete<Node>{});
  }

  size_type size() const noexcept { return head_ ? head_->size : 0; }
  bool empty() const noexcept { return !head_; }
  const_iterator begin() const { return const_iterator(head_.get()); }
  const_iterator end() const { return const_iterator(); }
  const T& front() const { return *begin(); }

  const T& operator[](size_type i) const {
    const Node* n = head_.get();
    while (i >= n->items.size()) {
      // The farthest skip that does not pass cell i.
      std::size_t k = n->skips.size();
      while (k > 1 && n->size - n->skips[k - 1]->size > i) --k;
      i -= n->size - n->skips[k - 1]->size;
      n = n->skips[k - 1];
    }
    return n->items[i];
  }
  const T& at(size_type i) const {
    if (i >= size()) throw std::out_of_range("SegmentList::at");
    return (*this)[i];
  }
  const T& back() const { return (*this)[size() - 1]; }

 private:
  std::shared_ptr<const Node> head_;
};

template <class T>
void showsPrec(std::string& out, int, const SegmentList<T>& v) {
  lumo::showListOf(out, v);
}

}  // namespace tolmer
