#pragma once
// SmallList: the immutable list of a record's references or raw words.  Up
// to 24 bytes of trivially copyable elements (three words or boxes) are held
// inline, so decoding the usual small object allocates nothing for its
// lists; a longer list, or one of other elements, is one shared block that
// copies of the list hold by reference count.
//
//   tolmer::SmallList<tolmer::Word> w{7, 8};        // inline
//   w.size();  w[1];                                 // 2, 8
//   w == std::vector<tolmer::Word>{7, 8};            // true
//   tolmer::show(w);                                 // "[7,8]"
#include <algorithm>
#include <atomic>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumo/show.hpp"

namespace tolmer {

template <class T>
class SmallList {
  static constexpr std::size_t kInlineBytes = 24;

 public:
  // How many elements fit inline (none unless trivially copyable).
  static constexpr std::size_t kInline =
      std::is_trivially_copyable_v<T> && alignof(T) <= alignof(void*) ? kInlineBytes / sizeof(T) : 0;

  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const T&;
  using const_reference = const T&;
  using pointer = const T*;
  using const_pointer = const T*;
  using iterator = const T*;
  using const_iterator = const T*;

  SmallList() noexcept = default;
  SmallList(std::initializer_list<T> items) : size_(items.size()) { copyFrom(items.begin(), size_); }
  // The n elements from `first`, copied (or converted, as HeapRef to Box).
  template <class It>
    requires std::constructible_from<T, std::iter_reference_t<It>>
  SmallList(It first, std::size_t n) : size_(n) {
    copyFrom(first, n);
  }
  // NOLINTNEXTLINE: a vector converts implicitly
  SmallList(const std::vector<T>& v) : size_(v.size()) { copyFrom(v.data(), size_); }
  SmallList(std::vector<T>&& v) : size_(v.size()) { copyFrom(std::make_move_iterator(v.begin()), size_); }  // NOLINT

  SmallList(const SmallList& o) noexcept : size_(o.size_) {
    std::memcpy(static_cast<void*>(&store_), static_cast<const void*>(&o.store_), sizeof store_);
    if (onHeap()) store_.block->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SmallList(SmallList&& o) noexcept : size_(std::exchange(o.size_, 0)) {
    std::memcpy(static_cast<void*>(&store_), static_cast<const void*>(&o.store_), sizeof store_);
  }
  SmallList& operator=(const SmallList& o) noexcept {
    SmallList copy(o);
    swap(copy);
    return *this;
  }
  SmallList& operator=(SmallList&& o) noexcept {
    SmallList taken(std::move(o));
    swap(taken);
    return *this;
  }
  ~SmallList() {
    if (onHeap()) release(store_.block);
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const T* data() const noexcept { return onHeap() ? store_.block->items() : inlineItems(); }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + size_; }
  const T& operator[](std::size_t i) const noexcept { return data()[i]; }
  const T& front() const noexcept { return data()[0]; }
  const T& back() const noexcept { return data()[size_ - 1]; }
  std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

  void swap(SmallList& o) noexcept {
    Store s;
    std::memcpy(static_cast<void*>(&s), static_cast<const void*>(&store_), sizeof s);
    std::memcpy(static_cast<void*>(&store_), static_cast<const void*>(&o.store_), sizeof s);
    std::memcpy(static_cast<void*>(&o.store_), static_cast<const void*>(&s), sizeof s);
    std::swap(size_, o.size_);
  }

  // Element by element, as a vector compares; a vector converts to a list.
  friend bool operator==(const SmallList& a, const SmallList& b)
    requires std::equality_comparable<T>
  {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend auto operator<=>(const SmallList& a, const SmallList& b)
    requires std::three_way_comparable<T>
  {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  struct Block {
    std::atomic<std::size_t> refs;
    std::size_t size;
    static constexpr std::size_t kItemsAt = (sizeof(std::atomic<std::size_t>) + sizeof(std::size_t) + alignof(T) - 1) /
                                            alignof(T) * alignof(T);
    static constexpr std::size_t kAlign = std::max(alignof(std::atomic<std::size_t>), alignof(T));
    T* items() noexcept { return std::launder(reinterpret_cast<T*>(reinterpret_cast<std::byte*>(this) + kItemsAt)); }
  };
  union Store {
    Block* block;
    alignas(T) unsigned char items[kInline == 0 ? 1 : kInline * sizeof(T)];
  };

  bool onHeap() const noexcept { return size_ > kInline; }
  const T* inlineItems() const noexcept { return std::launder(reinterpret_cast<const T*>(store_.items)); }

  // The n elements into the store; the constructor has set the size
  // already (stored once: a store through `out` could alias it).  A throw
  // leaves no object, so nothing reads that size.
  template <class It>
  void copyFrom(It first, std::size_t n) {
    if (n <= kInline) {
      if constexpr (kInline == 3) {
        // Unrolled: a list of one to three costs no loop counter.
        T* out = reinterpret_cast<T*>(store_.items);
        if (n > 0) {
          ::new (static_cast<void*>(out)) T(*first);
          if (n > 1) {
            ::new (static_cast<void*>(out + 1)) T(*++first);
            if (n > 2) ::new (static_cast<void*>(out + 2)) T(*++first);
          }
        }
      } else if constexpr (kInline > 0) {
        T* out = reinterpret_cast<T*>(store_.items);
        for (std::size_t i = 0; i < n; ++i, ++first) ::new (static_cast<void*>(out + i)) T(*first);
      }
      return;
    }
    void* raw = ::operator new(Block::kItemsAt + n * sizeof(T), std::align_val_t{Block::kAlign});
    Block* b = ::new (raw) Block{{1}, 0};
    T* out = b->items();
    try {
      for (; b->size < n; ++b->size, ++first) ::new (static_cast<void*>(out + b->size)) T(*first);
    } catch (...) {
      destroy(b);
      throw;
    }
    store_.block = b;
  }

  static void destroy(Block* b) noexcept {
    T* items = b->items();
    for (std::size_t i = b->size; i-- > 0;) items[i].~T();
    b->~Block();
    ::operator delete(static_cast<void*>(b), std::align_val_t{Block::kAlign});
  }
  static void release(Block* b) noexcept {
    // The last holder alone sees the count at one: nobody can copy from it.
    if (b->refs.load(std::memory_order_acquire) == 1 || b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
      destroy(b);
  }

  std::size_t size_ = 0;
  Store store_;
};

// "[", the elements at precedence 0 separated by ",", "]", as a vector.
template <class T>
void showsPrec(std::string& out, int, const SmallList<T>& v) {
  lumo::showListOf(out, v);
}

}  // namespace tolmer
