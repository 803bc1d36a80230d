#pragma once
// GMP's mpz as the oracle (Ardeck's test oracle, seen through Pellow's
// types), and builders for the tables: arrays are written least significant
// word first, as in {0, 1} for 2^64.
#include <gmp.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "mpz_oracle.hpp"
#include "pellow/internals.hpp"

namespace pellow::test {

inline constexpr Word kOnes = ~Word{0};
inline constexpr Word kTop = Word{1} << 63;

using ardeck::test::Mpz;

inline Mpz mpzOfWords(const Word* w, std::size_t n, bool negative = false) {
  Mpz r;
  mpz_import(r.get(), n, -1, 8, 0, 0, w);
  if (negative) mpz_neg(r.get(), r.get());
  return r;
}
inline Mpz mpz(const BigNat& a) { return ardeck::test::toMpz(a.unBigNat); }
inline Mpz mpz(Word w) { return mpzOfWords(&w, 1); }
inline Mpz mpz(const Integer& x) { return ardeck::test::toMpz(x); }
inline Mpz mpz(const Natural& n) { return ardeck::test::toMpz(n); }

// An array with exactly these words, zero top words included.
inline WordArray rawWords(std::initializer_list<Word> lsFirst) {
  std::vector<Word> w(lsFirst);
  if (w.empty()) return WordArray();
  return ardeck::withNewWordArray(w.size(), [&](ardeck::MutableWordArray& m) {
    std::memcpy(m.data(), w.data(), w.size() * 8);
  });
}
inline BigNat bn(std::initializer_list<Word> lsFirst) { return BigNat{rawWords(lsFirst)}; }
inline std::vector<Word> words(const BigNat& a) { return {a.unBigNat.begin(), a.unBigNat.end()}; }
// A byte array of these exact bytes (any length).
inline rt::ByteArray bytesArray(const std::vector<unsigned char>& b) {
  rt::MutableByteArray m = rt::allocateByteArray(b.size());
  if (!b.empty()) std::memcpy(m.data(), b.data(), b.size());
  return std::move(m).freeze();
}

// Normal BigNats of 0 to 5 words, biased toward the edges of a word.
class Operands {
 public:
  explicit Operands(unsigned seed) : rng_(seed) {}
  Word word() {
    static constexpr Word edges[] = {0, 1, 2, 3, kTop - 1, kTop, kTop + 1, kOnes - 1, kOnes, 0xffffffffu, 0x100000000u};
    switch (rng_() % 4) {
      case 0: return edges[rng_() % std::size(edges)];
      case 1: return rng_() % 1000;
      default: return rng_();
    }
  }
  BigNat bigNat(std::size_t maxWords = 5) {
    std::size_t n = rng_() % (maxWords + 1);
    std::vector<Word> w(n);
    for (Word& x : w) x = word();
    while (!w.empty() && w.back() == 0) w.pop_back();
    if (w.empty()) return zeroBigNat();
    return BigNat{ardeck::withNewWordArray(w.size(), [&](ardeck::MutableWordArray& m) {
      std::memcpy(m.data(), w.data(), w.size() * 8);
    })};
  }
  Integer integer(std::size_t maxWords = 4) {
    BigNat m = bigNat(maxWords);
    return rng_() % 2 ? bigNatToNegInteger(m) : bigNatToInteger(m);
  }
  std::mt19937_64& rng() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

}  // namespace pellow::test
