#pragma once
// The raw bindings of the GMP engine: each takes the arrays, sizes and words
// of the GMP function or wrapper it names and gives that function's result
// unchanged.
#include <gmp.h>

#include <cstdint>

#include "ardeck/gmp_wrappers.h"
#include "ardeck/word_array.hpp"

namespace ardeck::backend::gmp {

using Limb = mp_limb_t;
using Size = mp_size_t;

inline Limb c_mpn_add(Limb* r, const Limb* a, Size na, const Limb* b, Size nb) { return mpn_add(r, a, na, b, nb); }
inline Limb c_mpn_add_1(Limb* r, const Limb* a, Size na, Limb w) { return mpn_add_1(r, a, na, w); }
inline Limb c_mpn_sub(Limb* r, const Limb* a, Size na, const Limb* b, Size nb) { return mpn_sub(r, a, na, b, nb); }
inline Limb c_mpn_sub_1(Limb* r, const Limb* a, Size na, Limb w) { return mpn_sub_1(r, a, na, w); }
inline Limb c_mpn_mul(Limb* r, const Limb* a, Size na, const Limb* b, Size nb) { return mpn_mul(r, a, na, b, nb); }
inline Limb c_mpn_mul_1(Limb* r, const Limb* a, Size na, Limb w) { return mpn_mul_1(r, a, na, w); }
// The na + nb limbs of a * b, na >= nb >= 1: a square when both are one
// array, and GMP's one-size kernel when the sizes agree.
inline void mul_limbs(Limb* r, const Limb* a, Size na, const Limb* b, Size nb) noexcept {
  if (a == b) mpn_sqr(r, a, na);
  else if (na == nb) mpn_mul_n(r, a, b, na);
  else mpn_mul(r, a, na, b, nb);
}
// The 32-bit int result sign-extended.
inline std::int64_t c_mpn_cmp(const Limb* a, const Limb* b, Size n) { return mpn_cmp(a, b, n); }
inline void c_mpn_tdiv_qr(Limb* q, Limb* r, Size qxn, const Limb* n, Size nn, const Limb* d, Size dn) {
  mpn_tdiv_qr(q, r, qxn, n, nn, d, dn);
}
inline void c_mpn_tdiv_q(Limb* q, const Limb* n, Size nn, const Limb* d, Size dn) { pellow_mpn_tdiv_q(q, n, nn, d, dn); }
inline void c_mpn_tdiv_r(Limb* r, const Limb* n, Size nn, const Limb* d, Size dn) { pellow_mpn_tdiv_r(r, n, nn, d, dn); }
inline Limb c_mpn_divrem_1(Limb* q, Size qxn, const Limb* a, Size na, Limb d) { return mpn_divrem_1(q, qxn, a, na, d); }
inline Limb c_mpn_mod_1(const Limb* a, Size na, Limb d) { return mpn_mod_1(a, na, d); }
inline Limb c_mpn_rshift(Limb* r, const Limb* s, Size sn, std::uint64_t c) { return pellow_mpn_rshift(r, s, sn, c); }
inline Limb c_mpn_rshift_2c(Limb* r, const Limb* s, Size sn, std::uint64_t c) { return pellow_mpn_rshift_2c(r, s, sn, c); }
inline Limb c_mpn_lshift(Limb* r, const Limb* s, Size sn, std::uint64_t c) { return pellow_mpn_lshift(r, s, sn, c); }
inline void c_mpn_and_n(Limb* r, const Limb* a, const Limb* b, Size n) { pellow_mpn_and_n(r, a, b, n); }
inline void c_mpn_andn_n(Limb* r, const Limb* a, const Limb* b, Size n) { pellow_mpn_andn_n(r, a, b, n); }
inline void c_mpn_ior_n(Limb* r, const Limb* a, const Limb* b, Size n) { pellow_mpn_ior_n(r, a, b, n); }
inline void c_mpn_xor_n(Limb* r, const Limb* a, const Limb* b, Size n) { pellow_mpn_xor_n(r, a, b, n); }
inline Limb c_mpn_popcount(const Limb* a, Size n) { return mpn_popcount(a, n); }
inline double c_mpn_get_d(const Limb* s, Size sn, std::int64_t e) { return pellow_mpn_get_d(s, sn, e); }
inline Limb c_mpn_gcd_1(const Limb* x, Size xn, Limb y) { return pellow_mpn_gcd_1(x, xn, y); }
inline Size c_mpn_gcd(Limb* r, const Limb* x, Size xn, const Limb* y, Size yn) { return pellow_mpn_gcd(r, x, xn, y, yn); }

// The word-array steps of the engine's modular integer operations.  The
// inverse of (negative ? -x : x) modulo m, no words when there is none.
WordArray sbignat_recip_mod(Int negative, const WordArray& x, const WordArray& m);
// r: m's word count; the base's signed word count is negative for a negative base.
void sbignat_powmod(MutableWordArray& r, const WordArray& b, Int bnSigned, const WordArray& e, const WordArray& m);

// The size adapters: a size is already 64-bit here; a C int result is
// sign-extended from its low 32 bits.
inline std::int64_t narrowGmpSize(std::int64_t n) { return n; }
inline std::int64_t narrowCInt(std::int64_t n) { return static_cast<std::int32_t>(n); }

}  // namespace ardeck::backend::gmp
