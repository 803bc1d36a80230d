// Byte images of BigNat and Integer values; the flag picks the byte order
// (non-zero: most significant byte first).
#include <stdexcept>
#include <string>

#include "normal_form.hpp"
#include "pellow/internals.hpp"

namespace pellow {

using detail::NormalArray;
using detail::NormalInteger;

namespace {

// The bytes of the image: no zero bytes at the most significant end.
Word imageSize(const WordArray& normal) noexcept {
  std::size_t n = normal.size();
  if (n == 0) return 0;
  // The words below the top one count 8 bytes each, and the top one counts without its leading
  // zero bytes. For {0, 1} that is 8 + (8 - 63 / 8) = 9. The top word must not be zero, because
  // __builtin_clzll is undefined for 0; hence the need for a normal operand.
  return 8 * (n - 1) + (8 - static_cast<Word>(__builtin_clzll(normal[n - 1])) / 8);
}
Word imageSize(const Integer& normal) noexcept {
  if (normal.isSmall()) {
    Word m = ardeck::wordFromAbsInt(normal.smallValue());
    // The sign has no place in the image. For -0x0405, m is 0x0405 with 53 leading zero bits,
    // which gives 8 - 6 = 2 bytes. Zero is split off because __builtin_clzll is undefined for it.
    return m == 0 ? 0 : 8 - static_cast<Word>(__builtin_clzll(m)) / 8;
  }
  return imageSize(normal.magnitude());
}

[[noreturn]] void imageTooLarge(const char* op, Word needed, Word room) {
  throw std::out_of_range(std::string(op) + ": the image takes " + std::to_string(needed) + " bytes, only " +
                          std::to_string(room) + " fit");
}
[[noreturn]] void rangeOutside(const char* op, Word offset, Word n, Word size) {
  throw std::out_of_range(std::string(op) + ": " + std::to_string(n) + " bytes from offset " +
                          std::to_string(offset) + " lie outside the array of " + std::to_string(size) + " bytes");
}
// Room from the offset to the end of an array of `size` bytes.
Word roomAfter(const char* op, Word offset, Word size) {
  // The test must come before the subtraction, which is unsigned and would wrap to a huge room. An
  // offset equal to the size is allowed and leaves room for 0 bytes.
  if (offset > size) rangeOutside(op, offset, 0, size);
  return size - offset;
}

// Every bounded export refuses an image larger than its room before writing
// a byte of it, so a short buffer is never left half written.
[[gnu::always_inline]] inline Word writeImage(const char* op, const WordArray& normal, std::byte* p, Word room, Word flag) {
  Word needed = imageSize(normal);
  if (needed > room) imageTooLarge(op, needed, room);
  // Zero has an empty image, so it returns before p is used; the pointer of an empty span may be
  // null.
  if (needed == 0) return 0;
  return flag != 0 ? ardeck::bigNatToAddrBE(normal, p) : ardeck::bigNatToAddrLE(normal, p);
}
[[gnu::always_inline]] inline Word writeImage(const char* op, const Integer& normal, std::byte* p, Word room, Word flag) {
  Word needed = imageSize(normal);
  if (needed > room) imageTooLarge(op, needed, room);
  if (needed == 0) return 0;
  return ardeck::integerToAddr(normal, p, flag != 0);
}

}  // namespace

// ---- Raw addresses ----
BigNat importBigNatFromAddr(const void* addr, Word n, Word flag) {
  return BigNat{flag != 0 ? ardeck::bigNatFromAddrBE(n, addr) : ardeck::bigNatFromAddrLE(n, addr)};
}
Integer importIntegerFromAddr(const void* addr, Word n, Word flag) {
  return ardeck::integerFromAddr(n, addr, flag != 0);
}
Word exportBigNatToAddr(const BigNat& a, void* addr, Word flag) {
  // There is no length to check against at a raw address, so the caller must provide room for the
  // whole image, such as 9 bytes for 2^64. The span form does check.
  NormalArray m(a);
  return flag != 0 ? ardeck::bigNatToAddrBE(*m, addr) : ardeck::bigNatToAddrLE(*m, addr);
}
Word exportIntegerToAddr(const Integer& i, void* addr, Word flag) {
  return ardeck::integerToAddr(*NormalInteger(i), addr, flag != 0);
}

// ---- Spans ----
BigNat importBigNatFromAddr(std::span<const std::byte> bytes, Word flag) {
  return importBigNatFromAddr(bytes.data(), bytes.size(), flag);
}
Integer importIntegerFromAddr(std::span<const std::byte> bytes, Word flag) {
  return importIntegerFromAddr(bytes.data(), bytes.size(), flag);
}
Word exportBigNatToAddr(const BigNat& a, std::span<std::byte> out, Word flag) {
  return writeImage("exportBigNatToAddr", *NormalArray(a), out.data(), out.size(), flag);
}
Word exportIntegerToAddr(const Integer& i, std::span<std::byte> out, Word flag) {
  return writeImage("exportIntegerToAddr", *NormalInteger(i), out.data(), out.size(), flag);
}

// ---- Byte arrays ----
BigNat importBigNatFromByteArray(const rt::ByteArray& ba, Word offset, Word n, Word flag) {
  // Comparing n with the room left avoids the sum offset + n, which can wrap: offset 2 with n =
  // 2^64 - 1 would add up to 1 and seem to fit.
  if (n > roomAfter("importBigNatFromByteArray", offset, ba.size()))
    rangeOutside("importBigNatFromByteArray", offset, n, ba.size());
  return importBigNatFromAddr(ba.data() + offset, n, flag);
}
Integer importIntegerFromByteArray(const rt::ByteArray& ba, Word offset, Word n, Word flag) {
  if (n > roomAfter("importIntegerFromByteArray", offset, ba.size()))
    rangeOutside("importIntegerFromByteArray", offset, n, ba.size());
  // The bytes carry no sign, so they are read as a BigNat and converted to an Integer that is zero
  // or positive.
  return ardeck::integerFromBigNat(importBigNatFromAddr(ba.data() + offset, n, flag).unBigNat);
}
Word exportBigNatToMutableByteArray(const BigNat& a, rt::MutableByteArray& mba, Word offset, Word flag) {
  // The offset is checked before the pointer is advanced by it, and the remaining room then bounds
  // the image. Bytes of the array outside the image are left as they were.
  Word room = roomAfter("exportBigNatToMutableByteArray", offset, mba.size());
  return writeImage("exportBigNatToMutableByteArray", *NormalArray(a), mba.data() + offset, room, flag);
}
Word exportIntegerToMutableByteArray(const Integer& i, rt::MutableByteArray& mba, Word offset, Word flag) {
  Word room = roomAfter("exportIntegerToMutableByteArray", offset, mba.size());
  return writeImage("exportIntegerToMutableByteArray", *NormalInteger(i), mba.data() + offset, room, flag);
}

}  // namespace pellow
