#pragma once
// Box: the decoders' reference to a heap object, held without computing it.
//
//   tolmer::Box b = tolmer::asBox(ref);
//   tolmer::show(b);                  // "0x10a0/2": the address, then the tag when it is not 0
//   tolmer::areBoxesEqual(b, b);      // true: where the two references point now
//   tolmer::closureSize(b);           // the object's size in words
#include <string>

#include "runtime/heap.hpp"
#include "tolmer/export.hpp"
#include "tolmer/show.hpp"
#include "tolmer/stack_c.hpp"

namespace tolmer {

// A reference to a heap object, held without computing it.  No equality or
// ordering: areBoxesEqual compares where two references point now.
struct Box {
  rt::HeapRef ref = 0;
};
inline Box asBox(rt::HeapRef r) noexcept { return Box{r}; }
// "0x<address in hex>", then "/<tag>" when the tag is not 0; never in parentheses.
//   0x10a2 -> 0x10a0/2    0x10a0 -> 0x10a0    0 -> 0x0
TOLMER_API void showsPrec(std::string& out, int prec, const Box& b);
inline bool areBoxesEqual(const Box& a, const Box& b) noexcept {
  return prim::reallyUnsafePtrEqualityUpToTag(a.ref, b.ref) == 1;
}
// The size in words of the object the box holds, as the runtime measures it.
inline Int closureSize(const Box& b) { return static_cast<Int>(rt::measureClosure(b.ref)); }

}  // namespace tolmer
