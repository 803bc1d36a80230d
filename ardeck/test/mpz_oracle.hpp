/*
 * Carries values between the library's word arrays and GMP integers in both directions, and draws
 * random operands from one engine. Both directions use the same layout: 8-byte words, least
 * significant first, native byte order. Only the magnitude passes through import and export, so
 * the sign is put on or read off separately. Each draw advances the generator's state, so a
 * failing case is reproduced by the same seed and the same sequence of calls.
 */
#pragma once
// GMP's mpz as the oracle of the differential tests, and a seeded generator of
// operands biased toward the edges (0, 1, all-ones words, 2^63, 2^64 +- 1,
// powers of two, 1 to 70 words).
#include <gmp.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ardeck/bignat.hpp"
#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"

namespace ardeck::test {

// Owns one initialised mpz_t for its whole life. Copies are deep, and since the copy operations
// are declared there is no implicit move.
class Mpz {
 public:
  Mpz() { mpz_init(z_); }
  explicit Mpz(long v) { mpz_init_set_si(z_, v); }
  Mpz(const Mpz& o) { mpz_init_set(z_, o.z_); }
  Mpz& operator=(const Mpz& o) {
    mpz_set(z_, o.z_);
    return *this;
  }
  ~Mpz() { mpz_clear(z_); }
  mpz_ptr get() { return z_; }
  mpz_srcptr get() const { return z_; }
  std::string str(int base = 16) const {
    // With a null buffer GMP allocates the string itself, so it has to go back through GMP's
    // current free function, which also wants the size including the terminating zero.
    char* s = mpz_get_str(nullptr, base, z_);
    std::string r(s);
    void (*freefn)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefn);
    freefn(s, r.size() + 1);
    return r;
  }
  friend bool operator==(const Mpz& a, const Mpz& b) { return mpz_cmp(a.z_, b.z_) == 0; }
  friend std::ostream& operator<<(std::ostream& os, const Mpz& a) { return os << "0x" << a.str(); }

 private:
  mpz_t z_;
};

inline Mpz toMpz(const WordArray& a, bool negative = false) {
  Mpz r;
  mpz_import(r.get(), a.size(), -1, 8, 0, 0, a.data());
  // Import yields a non-negative number. Negating zero leaves zero, so an empty array is fine with
  // either flag.
  if (negative) mpz_neg(r.get(), r.get());
  return r;
}
inline Mpz toMpz(const Natural& n) {
  if (n.isSmall()) {
    Mpz r;
    Word w = n.word();
    mpz_import(r.get(), 1, -1, 8, 0, 0, &w);
    return r;
  }
  return toMpz(n.bigNat());
}
inline Mpz toMpz(const Integer& x) {
  if (x.isSmall()) {
    Mpz r;
    // The magnitude is taken as a Word because that of INT64_MIN, 2^63, does not fit an Int.
    Word m = wordFromAbsInt(x.smallValue());
    mpz_import(r.get(), 1, -1, 8, 0, 0, &m);
    if (x.smallValue() < 0) mpz_neg(r.get(), r.get());
    return r;
  }
  return toMpz(x.magnitude(), x.form() == Integer::Form::IN);
}
inline WordArray magnitudeFromMpz(mpz_srcptr z) {
  // The limb count is used as the word count, which relies on 64-bit limbs. The top limb is
  // nonzero, so export fills exactly n words.
  std::size_t n = mpz_size(z);
  if (n == 0) return WordArray();
  return withNewWordArray(n, [&](MutableWordArray& m) {
    std::size_t count = 0;
    mpz_export(m.data(), &count, -1, 8, 0, 0, z);
  });
}
inline Integer integerFromMpz(mpz_srcptr z) {
  WordArray m = magnitudeFromMpz(z);
  // Export ignores the sign, so it is read from z again here. Zero takes the non-negative branch.
  return mpz_sgn(z) < 0 ? integerFromBigNatNeg(m) : integerFromBigNat(m);
}
inline Natural naturalFromMpz(mpz_srcptr z) { return naturalFromBigNat(magnitudeFromMpz(z)); }

// Operands biased toward the boundaries where carries, borrows and form
// changes happen.
class Gen {
 public:
  explicit Gen(std::uint64_t seed) : rng_(seed) {}

  Word word() {
    // Six of the eight outcomes are edge values. The other two, a quarter of the draws, are
    // uniform.
    switch (rng_() % 8) {
      case 0: return 0;
      case 1: return 1;
      case 2: return ~Word{0};
      case 3: return Word{1} << 63;
      case 4: return (Word{1} << 63) - 1;
      case 5: return Word{1} << (rng_() % 64);
      default: return rng_();
    }
  }
  std::size_t size() {
    switch (rng_() % 8) {
      case 0: return 0;
      case 1: return 1;
      case 2: return 2;
      case 3: return 3 + rng_() % 3;
      case 4: return 60 + rng_() % 11;
      default: return 1 + rng_() % 70;
    }
  }
  // A normalised BigNat#.
  WordArray bigNat() {
    std::size_t n = size();
    if (n == 0) return WordArray();
    std::vector<Word> w(n);
    // Shapes 3 to 5 fall through to word(), so half of the arrays mix edge words and random ones.
    int shape = static_cast<int>(rng_() % 6);
    for (std::size_t i = 0; i < n; ++i) {
      if (shape == 0) w[i] = ~Word{0};             // all ones
      else if (shape == 1) w[i] = 0;               // a power of two (top set below)
      else if (shape == 2) w[i] = i == 0 ? rng_() % 3 : 0;  // 2^k(n) + small
      else w[i] = word();
    }
    // With n == 1 this overwrites the small low word of shape 2, leaving a plain power of two.
    if (shape == 1 || shape == 2) w[n - 1] = Word{1} << (rng_() % 64);
    // word() can return 0 for the top word, which would break the normal form.
    if (w[n - 1] == 0) w[n - 1] = 1 + rng_() % 1000;
    return withNewWordArray(n, [&](MutableWordArray& m) {
      for (std::size_t i = 0; i < n; ++i) m[i] = w[i];
    });
  }
  Natural natural() {
    if (rng_() % 2) return naturalFromWord(word());
    return naturalFromBigNat(bigNat());
  }
  Integer integer() {
    bool negative = rng_() % 2;
    switch (rng_() % 5) {
      case 0: return integerFromInt64(static_cast<Int>(word()));
      case 1: {
        static const Int edges[] = {0, 1, -1, 2, -2, INT64_MIN, INT64_MAX, INT64_MIN + 1};
        return integerFromInt64(edges[rng_() % 8]);
      }
      // Magnitudes run up to 2^64 - 1, past what an Int holds, so both signs cross the edge at
      // 2^63.
      case 2: return negative ? integerFromWordNeg(word()) : integerFromWord(word());
      default: {
        WordArray m = bigNat();
        return negative ? integerFromBigNatNeg(m) : integerFromBigNat(m);
      }
    }
  }
  std::uint64_t raw() { return rng_(); }

 private:
  std::mt19937_64 rng_;
};

}  // namespace ardeck::test
