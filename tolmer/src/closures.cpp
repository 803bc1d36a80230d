/*
 * Prints a box as a hexadecimal address with a nonzero pointer tag split off, and raises the
 * empty-structure error.
 */
#include "tolmer/closures.hpp"

#include <charconv>

namespace tolmer {

void showsPrec(std::string& out, int, const Box& b) {
  std::uint64_t w = prim::aToWord(b.ref);
  // With tag 3, the word 0x1003 prints as 0x1000/3.
  std::uint64_t tag = w & static_cast<std::uint64_t>(tAG_MASK);
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, w - tag, 16);
  out += "0x";
  out.append(buf, r.ptr);
  if (tag > 0) {
    out += '/';
    out += static_cast<char>('0' + tag);
  }
}

namespace detail {
void emptyStructure(const char* what) { throw lumo::ErrorCall(std::string(what) + ": empty structure"); }
}  // namespace detail

}  // namespace tolmer
