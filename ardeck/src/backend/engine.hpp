#pragma once
// The arithmetic engine: the fixed set of operations on word arrays that the
// number types delegate to.  Two engines provide every operation of
// engine_operations.inc with the same duties: the GMP engine (namespace
// backend::gmp) and the portable engine (backend::native).  Both are compiled
// into every build; the CMake option ARDECK_ENGINE selects the one that the
// number types call, as backend::<operation>.
//
//   engine   | backendName() | bignat_encode_double of 2 or more words
//   ---------+---------------+------------------------------------------
//   gmp      | "gmp"         | the whole value at once, truncated
//   native   | "native"      | one inexact addition per word (low bits may differ)
#include <optional>

#include "ardeck/word_array.hpp"

namespace ardeck {
class Natural;
class Integer;
}  // namespace ardeck

namespace ardeck::backend {

namespace gmp {
#include "backend/engine_operations.inc"
}  // namespace gmp

namespace native {
#include "backend/engine_operations.inc"

// The row step of bignat_mul: dest[j + i] += a[i] * w for i from za up, with
// the incoming carry added at word j + za; the carry out is added at
// word na + j, carrying upward through dest.
void bignat_mul_mul(MutableWordArray& dest, const WordArray& a, Word w, std::size_t j, std::size_t za,
                               Word carry) noexcept;
// The core of bignat_quotrem: B is normalised (top bit set), A the shifted
// dividend; writes the quotient digits into q and leaves the remainder in A's
// low size(B) words (the words above are zero).  The top digit at
// m = size(A) - size(B) is computed only when m < size(q).
void bignat_quotrem_normalized(MutableWordArray& q, MutableWordArray& A, const WordArray& B) noexcept;
}  // namespace native

// The engine chosen when the library is built.  ARDECK_ENGINE_NATIVE is a
// usage requirement of the object library, so the tests see the same choice.
#if ARDECK_ENGINE_NATIVE
using namespace native;
#else
using namespace gmp;
#endif

}  // namespace ardeck::backend
