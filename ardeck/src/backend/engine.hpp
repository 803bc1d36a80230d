#pragma once
// The arithmetic engine: the fixed set of operations on word arrays that the
// number types delegate to.  Exactly one engine is compiled into the library
// (CMake option ARDECK_ENGINE); each provides every function below in
// namespace ardeck::backend, with the same duties.
//
// Results go into mutable arrays that the caller allocates with the upper
// bound noted for each operation; an engine may shrink them (the GMP engine
// does so only where noted), and the caller trims the remaining zero top words
// before freezing.  Operands are normalised unless noted.
#include <optional>

#include "ardeck/word_array.hpp"

namespace ardeck {
class Natural;
class Integer;
}  // namespace ardeck

namespace ardeck::backend {


// Sign of a - b for arrays of the same word count n.
Int bignat_compare(const Word* a, const Word* b, std::size_t n) noexcept;
// r: max(na, nb) + 1 words; the top word is dropped when nothing carries into it.
void bignat_add(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept;
// r: na + 1 words; top word as in bignat_add.
void bignat_add_word(MutableWordArray& r, const WordArray& a, Word w) noexcept;
// r: na words (na >= nb); 1 when no borrow leaves the top, else 0.
Int bignat_sub(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept;
Int bignat_sub_word(MutableWordArray& r, const WordArray& a, Word w) noexcept;
// r: na + nb words (na >= nb >= 1).
void bignat_mul(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept;
// r: na + 1 words; top word as in bignat_add.
void bignat_mul_word(MutableWordArray& r, const WordArray& a, Word w) noexcept;
Word bignat_popcount(const WordArray& a) noexcept;
// r: na + n/64 (+1 when n mod 64 != 0).
void bignat_shiftl(MutableWordArray& r, const WordArray& a, Word n) noexcept;
// r: na - n/64 (n/64 < na).
void bignat_shiftr(MutableWordArray& r, const WordArray& a, Word n) noexcept;
// ceil(a / 2^n); r: na - (n - 1)/64 (n >= 1, n/64 < na).
void bignat_shiftr_neg(MutableWordArray& r, const WordArray& a, Word n) noexcept;
// r: max(na, nb).
void bignat_or(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept;
void bignat_xor(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept;
// r: min(na, nb).
void bignat_and(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept;
// a and not b; r: na.
void bignat_and_not(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept;
// q: na - nb + 1, r: nb (na >= nb >= 1).
void bignat_quotrem(MutableWordArray& q, MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept;
void bignat_quot(MutableWordArray& q, const WordArray& a, const WordArray& b) noexcept;
void bignat_rem(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept;
// q: na words (w != 0); gives the remainder.
Word bignat_quotrem_word(MutableWordArray& q, const WordArray& a, Word w) noexcept;
void bignat_quot_word(MutableWordArray& q, const WordArray& a, Word w) noexcept;
Word bignat_rem_word(const WordArray& a, Word w) noexcept;
// r: nb words (na >= nb >= 1); shrunk to the gcd's size.
void bignat_gcd(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept;
Word bignat_gcd_word(const WordArray& a, Word w) noexcept;
Word bignat_gcd_word_word(Word x, Word y) noexcept;
// a * 2^e; truncated toward zero when e = 0.
double bignat_encode_double(const WordArray& a, Int e) noexcept;
// m != 0.
Word bignat_powmod_word(const WordArray& b, const WordArray& e, Word m) noexcept;
// r: nm words (m not zero); shrunk to the result's size.
void bignat_powmod(MutableWordArray& r, const WordArray& b, const WordArray& e, const WordArray& m) noexcept;
Word bignat_powmod_words(Word b, Word e, Word m) noexcept;

// The integer-level operations.  integer_gcde: a, b non-zero with different
// magnitudes; a*x + b*y = g > 0.
void integer_gcde(const Integer& a, const Integer& b, Integer& g, Integer& x, Integer& y);
std::optional<Natural> integer_recip_mod(const Integer& x, const Natural& m);
// m not zero.
Natural integer_powmod(const Integer& b, const Natural& e, const Natural& m);

const char* backendName() noexcept;

}  // namespace ardeck::backend
