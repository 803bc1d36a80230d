#include "runtime/byte_array.hpp"

#include <cassert>
#include <cstdlib>
#include <new>

namespace rt {

namespace {

MutableByteArray allocate(std::size_t bytes, std::uint32_t flags) {
  // Round the block up to 16 bytes so that aligned_alloc accepts its size.
  std::size_t total = (sizeof(ByteArrayHeader) + bytes + 15) & ~std::size_t{15};
  if (total < bytes) throw std::bad_alloc();
  void* p = std::aligned_alloc(16, total);
  if (!p) throw std::bad_alloc();
  auto* h = ::new (p) ByteArrayHeader{{1}, bytes, bytes, flags, 0};
  return MutableByteArray(h);
}

}  // namespace

MutableByteArray allocateByteArray(std::size_t bytes) { return allocate(bytes, 0); }

MutableByteArray allocatePinnedByteArray(std::size_t bytes) {
  return allocate(bytes, ByteArrayHeader::kPinned);
}

void MutableByteArray::shrink(std::size_t bytes) noexcept {
  assert(h_ && bytes <= h_->size);
  h_->size = bytes;
}

namespace detail {
void freeByteArray(ByteArrayHeader* h) noexcept {
  h->~ByteArrayHeader();
  std::free(h);
}
}  // namespace detail

}  // namespace rt
