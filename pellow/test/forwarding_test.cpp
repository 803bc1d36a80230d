// The operations that forward to Ardeck, each against GMP's mpz, on operand
// pairs taken in both orders so that a swapped operation or argument shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lumo/exceptions.hpp"
#include "oracle.hpp"

namespace pellow::test {
namespace {

constexpr int kPairs = 250;

// Turns an mpz function that writes through its first argument into one that returns its result,
// so a reference value can stand inside an assertion. The result is a fresh Mpz and never aliases
// an operand.
Mpz ref2(void (*f)(mpz_ptr, mpz_srcptr, mpz_srcptr), const Mpz& a, const Mpz& b) {
  Mpz r;
  f(r.get(), a.get(), b.get());
  return r;
}

// Pairs an operation with the mpz function that must give the same value. The whole table shares
// one assertion, so the name is needed to tell which row failed.
struct BinaryCase {
  const char* name;
  BigNat (*op)(const BigNat&, const BigNat&);
  void (*ref)(mpz_ptr, mpz_srcptr, mpz_srcptr);
  bool divides;  // a zero right operand is skipped
};

TEST(Forwarding, BinaryBigNatOperationsMatchMpz) {
  const BinaryCase cases[] = {
      {"plusBigNat", plusBigNat, mpz_add, false},   {"timesBigNat", timesBigNat, mpz_mul, false},
      {"quotBigNat", quotBigNat, mpz_tdiv_q, true}, {"remBigNat", remBigNat, mpz_tdiv_r, true},
      {"gcdBigNat", gcdBigNat, mpz_gcd, false},     {"andBigNat", andBigNat, mpz_and, false},
      {"orBigNat", orBigNat, mpz_ior, false},       {"xorBigNat", xorBigNat, mpz_xor, false},
  };
  Operands gen(1);
  for (int k = 0; k < kPairs; ++k) {
    BigNat x = gen.bigNat(), y = gen.bigNat();
    for (auto [a, b] : {std::pair{x, y}, std::pair{y, x}}) {
      for (const BinaryCase& c : cases) {
        // GMP raises a division error on a zero divisor, which would end the test program instead
        // of failing one case. The other operations still get zero operands.
        if (c.divides && isZeroBigNat(b)) continue;
        BigNat r = c.op(a, b);
        ASSERT_EQ(mpz(r), ref2(c.ref, mpz(a), mpz(b))) << c.name << " " << mpz(a) << " " << mpz(b);
        // The value check would accept a result with a zero word at the top, so normal form is
        // asserted separately.
        ASSERT_EQ(isValidBigNat(r), 1) << c.name;
      }
      // quotRemBigNat returns a pair and does not fit the table's signature, so it is checked here
      // against the same two references.
      if (!isZeroBigNat(b)) {
        auto [q, r] = quotRemBigNat(a, b);
        ASSERT_EQ(mpz(q), ref2(mpz_tdiv_q, mpz(a), mpz(b)));
        ASSERT_EQ(mpz(r), ref2(mpz_tdiv_r, mpz(a), mpz(b)));
      }
      int cmp = mpz_cmp(mpz(a).get(), mpz(b).get());
      // mpz_cmp promises only the sign of its result, so it is reduced to -1, 0 or 1 before it is
      // compared with the Ordering.
      ASSERT_EQ(static_cast<int>(compareBigNat(a, b)), (cmp > 0) - (cmp < 0));
      ASSERT_EQ(eqBigNat(a, b), cmp == 0);
      ASSERT_EQ(eqBigNatHash(a, b), cmp == 0 ? 1 : 0);
      // The other order would underflow and throw. As both orders of the pair are visited, at
      // least one of them reaches this subtraction.
      if (cmp >= 0) {
        ASSERT_EQ(mpz(minusBigNat(a, b)), ref2(mpz_sub, mpz(a), mpz(b)));
      }
    }
  }
}

// The counterpart of BinaryCase for a Word on the right, with unsigned long in the reference
// because GMP's _ui functions take that type.
struct WordCase {
  const char* name;
  BigNat (*op)(const BigNat&, Word);
  void (*ref)(mpz_ptr, mpz_srcptr, unsigned long);
  bool divides;   // a zero word is skipped
  bool bitIndex;  // the word is a bit count or index, kept small
};

// These references copy a first because GMP's bit functions change their operand in place; the
// comma runs the copy before the bit is touched.
void setBitRef(mpz_ptr r, mpz_srcptr a, unsigned long i) { mpz_set(r, a), mpz_setbit(r, i); }
void clearBitRef(mpz_ptr r, mpz_srcptr a, unsigned long i) { mpz_set(r, a), mpz_clrbit(r, i); }
void complementBitRef(mpz_ptr r, mpz_srcptr a, unsigned long i) { mpz_set(r, a), mpz_combit(r, i); }
// mpz_tdiv_q_ui also returns the remainder, so its type does not match the table's void function
// pointer. The wrapper drops that result.
void quotWordRef(mpz_ptr r, mpz_srcptr a, unsigned long w) { mpz_tdiv_q_ui(r, a, w); }

TEST(Forwarding, BigNatAndWordOperationsMatchMpz) {
  const WordCase cases[] = {
      {"plusBigNatWord", plusBigNatWord, mpz_add_ui, false, false},
      {"timesBigNatWord", timesBigNatWord, mpz_mul_ui, false, false},
      {"quotBigNatWord", quotBigNatWord, quotWordRef, true, false},
      {"shiftLBigNat", shiftLBigNat, mpz_mul_2exp, false, true},
      {"shiftRBigNat", shiftRBigNat, mpz_tdiv_q_2exp, false, true},
      {"setBitBigNat", setBitBigNat, setBitRef, false, true},
      {"clearBitBigNat", clearBitBigNat, clearBitRef, false, true},
      {"complementBitBigNat", complementBitBigNat, complementBitRef, false, true},
  };
  Operands gen(2);
  for (int k = 0; k < kPairs; ++k) {
    BigNat a = gen.bigNat();
    Word w = gen.word();
    // An arbitrary word as a shift count or bit index could ask for a number too large to store.
    // Below 400 the index still reaches words 0 to 6 and can lie beyond the operand.
    Word bit = gen.rng()() % 400;
    Mpz ma = mpz(a);
    for (const WordCase& c : cases) {
      Word arg = c.bitIndex ? bit : w;
      if (c.divides && arg == 0) continue;
      Mpz expected;
      c.ref(expected.get(), ma.get(), arg);
      BigNat r = c.op(a, arg);
      ASSERT_EQ(mpz(r), expected) << c.name << " " << ma << " " << arg;
      ASSERT_EQ(isValidBigNat(r), 1) << c.name;
    }
    int cmp = mpz_cmp_ui(ma.get(), w);
    ASSERT_EQ(static_cast<int>(compareBigNatWord(a, w)), (cmp > 0) - (cmp < 0));
    ASSERT_EQ(eqBigNatWord(a, w), cmp == 0);
    ASSERT_EQ(eqBigNatWordHash(a, w), cmp == 0 ? 1 : 0);
    ASSERT_EQ(gtBigNatWord(a, w), cmp > 0 ? 1 : 0);
    // Only differences that do not underflow are taken, since minusBigNatWord throws when w is
    // greater than a.
    if (cmp >= 0) {
      Mpz d;
      mpz_sub_ui(d.get(), ma.get(), w);
      ASSERT_EQ(mpz(minusBigNatWord(a, w)), d);
    }
    if (w != 0) {
      // mpz_tdiv_ui returns the absolute value of the remainder, which is the remainder itself
      // because a BigNat is not negative.
      ASSERT_EQ(remBigNatWord(a, w), mpz_tdiv_ui(ma.get(), w));
      auto [q, r] = quotRemBigNatWord(a, w);
      Mpz eq;
      mpz_tdiv_q_ui(eq.get(), ma.get(), w);
      ASSERT_EQ(mpz(q), eq);
      ASSERT_EQ(r, mpz_tdiv_ui(ma.get(), w));
    }
    // With w = 0 the gcd would be a itself, which need not fit in the one word that both functions
    // return. A zero a is left out as well.
    if (w != 0 && !isZeroBigNat(a)) {
      ASSERT_EQ(gcdBigNatWord(a, w), mpz_gcd_ui(nullptr, ma.get(), w));
    }
  }
}

TEST(Forwarding, UnaryBigNatOperationsMatchMpz) {
  Operands gen(3);
  for (int k = 0; k < kPairs; ++k) {
    BigNat a = gen.bigNat();
    Mpz ma = mpz(a);
    ASSERT_EQ(mpz(sqrBigNat(a)), ref2(mpz_mul, ma, ma));
    ASSERT_EQ(isZeroBigNat(a), mpz_sgn(ma.get()) == 0);
    // mpz_getlimbn gives 0 for a limb past the end, so a zero value expects 0 here without a
    // special case.
    ASSERT_EQ(bigNatToWord(a), mpz_getlimbn(ma.get(), 0));
    ASSERT_EQ(bigNatToInt(a), static_cast<Int>(mpz_getlimbn(ma.get(), 0)));
    Integer p = bigNatToInteger(a), n = bigNatToNegInteger(a);
    Mpz neg;
    mpz_neg(neg.get(), ma.get());
    ASSERT_EQ(mpz(p), ma);
    ASSERT_EQ(mpz(n), neg);
    ASSERT_EQ(isValidInteger(p), 1);
    // When a is zero its negation is zero too, and bigNatToNegInteger must then still return a
    // valid Integer.
    ASSERT_EQ(isValidInteger(n), 1);
    ASSERT_EQ(isValidBigNat(a), 1);
  }
}

TEST(Forwarding, ConstructorsMatchMpz) {
  Operands gen(4);
  for (int k = 0; k < kPairs; ++k) {
    Word hi = gen.word(), lo = gen.word(), i = gen.rng()() % 300;
    Mpz two;
    // The reference is built as hi * 2^64 + lo, so swapping the two arguments of wordToBigNat2
    // would show whenever they differ.
    mpz_set_ui(two.get(), hi);
    mpz_mul_2exp(two.get(), two.get(), 64);
    mpz_add_ui(two.get(), two.get(), lo);
    ASSERT_EQ(mpz(wordToBigNat2(hi, lo)), two) << hi << " " << lo;
    ASSERT_EQ(isValidBigNat(wordToBigNat2(hi, lo)), 1);
    ASSERT_EQ(mpz(wordToBigNat(lo)), mpz(lo));
    ASSERT_EQ(isValidBigNat(wordToBigNat(lo)), 1);
    Mpz bit;
    // Setting one bit in a zero Mpz gives 2^i. Indexes up to 299 place that bit in any of the
    // words 0 to 4.
    mpz_setbit(bit.get(), i);
    ASSERT_EQ(mpz(bitBigNat(i)), bit);
    Mpz neg;
    mpz_neg(neg.get(), mpz(lo).get());
    ASSERT_EQ(mpz(wordToNegInteger(lo)), neg);
    ASSERT_EQ(isValidInteger(wordToNegInteger(lo)), 1);
  }
  EXPECT_TRUE(words(zeroBigNat()).empty());
  EXPECT_EQ(words(oneBigNat()), std::vector<Word>{1});
}

TEST(Forwarding, ByteArrayToBigNatTakesTheFirstWordsTrimmed) {
  WordArray w = rawWords({7, 0, 9, 0});
  struct Case {
    Word n;
    std::vector<Word> expected;
  } cases[] = {{0, {}}, {1, {7}}, {2, {7}}, {3, {7, 0, 9}}, {4, {7, 0, 9}}, {9, {7, 0, 9}}};
  for (const Case& c : cases) EXPECT_EQ(words(byteArrayToBigNat(w, c.n)), c.expected) << c.n;
}

// Counts digits independently of the code under test. Zero counts as having none, although its
// printed form has one character, and the absolute value is taken so that a minus sign is not
// counted.
std::size_t digits(const Mpz& v, Word base) {
  if (mpz_sgn(v.get()) == 0) return 0;
  Mpz m;
  mpz_abs(m.get(), v.get());
  // GMP prints numbers only up to base 62, so base-256 digits are counted as bytes: 2^64 has 65
  // bits, and (65 + 7) / 8 = 9.
  if (base == 256) return (mpz_sizeinbase(m.get(), 2) + 7) / 8;
  return m.str(static_cast<int>(base)).size();
}

TEST(Forwarding, SizeInBaseTakesTheValueFirstAndMatchesTheDigitCount) {
  const Word bases[] = {2, 3, 7, 10, 16, 36, 62, 256};
  Operands gen(5);
  for (int k = 0; k < 80; ++k) {
    BigNat a = gen.bigNat();
    Integer i = gen.integer();
    Word w = gen.word();
    for (Word base : bases) {
      // The base is the second argument in all three functions here, whereas Ardeck's take it
      // first, so a forwarder that passed them on unswapped would give a wrong count.
      ASSERT_EQ(sizeInBaseBigNat(a, base), digits(mpz(a), base)) << mpz(a) << " base " << base;
      ASSERT_EQ(sizeInBaseInteger(i, base), digits(mpz(i), base)) << mpz(i) << " base " << base;
      ASSERT_EQ(sizeInBaseWord(w, base), digits(mpz(w), base)) << w << " base " << base;
    }
  }
}

TEST(Forwarding, IntegerOperationsMatchMpz) {
  Operands gen(6);
  for (int k = 0; k < kPairs; ++k) {
    Integer x = gen.integer(), y = gen.integer();
    for (auto [a, b] : {std::pair{x, y}, std::pair{y, x}}) {
      Mpz ma = mpz(a), mb = mpz(b);
      ASSERT_EQ(mpz(gcdInteger(a, b)), ref2(mpz_gcd, ma, mb));
      ASSERT_EQ(mpz(lcmInteger(a, b)), ref2(mpz_lcm, ma, mb));
      ASSERT_EQ(mpz(sqrInteger(a)), ref2(mpz_mul, ma, ma));
      ASSERT_EQ(isValidInteger(gcdInteger(a, b)), 1);

      // x is a's cofactor: g - a*x is a multiple of b (of 0 when b is 0).
      auto [g, cof] = gcdExtInteger(a, b);
      ASSERT_EQ(mpz(g), ref2(mpz_gcd, ma, mb));
      auto [g2, x2, y2] = ardeck::integerGcde(a, b);
      // Cofactors are not unique, so mpz's own cannot serve as the reference. The value must equal
      // the one from Ardeck's full integerGcde, and the identity below then checks it
      // independently.
      ASSERT_EQ(mpz(cof), mpz(x2));
      // For a = 4, b = 6 and g = 2, the cofactor -1 leaves 2 + 4 = 6, a multiple of b.
      Mpz rest = ref2(mpz_sub, mpz(g), ref2(mpz_mul, ma, mpz(cof)));
      if (mpz_sgn(mb.get()) == 0) {
        ASSERT_EQ(mpz_sgn(rest.get()), 0);
      } else {
        ASSERT_TRUE(mpz_divisible_p(rest.get(), mb.get())) << ma << " " << mb << " x " << mpz(cof);
      }
    }
  }
}

TEST(Forwarding, ModularOperationsMatchMpzWithTheModulusTakenAsItsAbsoluteValue) {
  Operands gen(7);
  // Counts the cases that have an inverse, so the final check can tell whether the random operands
  // exercised that branch often enough.
  int inverses = 0;
  for (int k = 0; k < kPairs; ++k) {
    Integer b = gen.integer(2), m = gen.integer(2);
    // Exponents run from -100 to 99, so both signs occur often; every fifth round takes one from
    // the operand generator instead.
    Integer e = Integer::IS(static_cast<Int>(gen.rng()() % 200) - 100);
    if (k % 5 == 0) e = gen.integer(2);
    Mpz mb = mpz(b), me = mpz(e), mm;
    mpz_abs(mm.get(), mpz(m).get());
    // Moduli 0 and 1 are left out: GMP cannot divide by zero, and modulo 1 every residue is 0.
    if (mpz_cmp_ui(mm.get(), 2) < 0) continue;

    Mpz inv;
    bool invertible = mpz_invert(inv.get(), mb.get(), mm.get()) != 0;
    inverses += invertible;
    // Without an inverse the expected result is 0, the value this interface returns where Ardeck
    // gives an empty optional.
    ASSERT_EQ(mpz(recipModInteger(b, m)), invertible ? inv : Mpz(0)) << mb << " mod " << mm;

    Mpz expected;
    // A negative exponent means raising the inverse to the opposite power: 3^-2 mod 7 is 5^2 mod 7
    // = 4. If there is no inverse, expected keeps its initial 0, which is also the failure value
    // of powModInteger.
    if (mpz_sgn(me.get()) >= 0) {
      mpz_powm(expected.get(), mb.get(), me.get(), mm.get());
    } else if (invertible) {
      Mpz ne;
      mpz_neg(ne.get(), me.get());
      mpz_powm(expected.get(), inv.get(), ne.get(), mm.get());
    }
    ASSERT_EQ(mpz(powModInteger(b, e, m)), expected) << mb << " ^ " << me << " mod " << mm;
  }
  // Without this floor, a generator that rarely produced coprime pairs would let the test pass
  // while hardly checking any inverses.
  EXPECT_GT(inverses, 20);
}

}  // namespace
}  // namespace pellow::test
