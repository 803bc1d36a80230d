// The exported C wrappers: their examples, every wrapper against mpz on
// seeded operands of 1 to 70 limbs, and the assertion messages that stop the
// process on a broken precondition.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ardeck/gmp_wrappers.h"
#include "backend/engine.hpp"
#include "mpz_oracle.hpp"
#include "runtime/byte_array.hpp"

namespace {

using ardeck::Word;
using namespace ardeck::test;
using W = std::vector<Word>;

constexpr Word kOnes = ~Word{0};
constexpr Word kTop = Word{1} << 63;

// Order -1 with 8-byte words reads the least significant limb first, so {0, 1} becomes 2^64. The
// import drops high zero limbs, so a result buffer padded with zeros compares equal to the
// normalised value, which the tests below rely on. With n = 0 the result is zero, and negating it
// changes nothing.
Mpz fromLimbs(const Word* p, std::size_t n, bool negative = false) {
  Mpz r;
  mpz_import(r.get(), n, -1, 8, 0, 0, p);
  if (negative) mpz_neg(r.get(), r.get());
  return r;
}

// A normalised limb vector of 1 to 70 limbs, biased to the edges.
W operand(Gen& g) {
  // Zero comes out of the generator as an empty array. It is drawn again because the random test
  // uses operands as divisors and moduli and takes a remainder by 64 times the size.
  ardeck::WordArray a;
  while (a.size() == 0) a = g.bigNat();
  return W(a.begin(), a.end());
}

// Buffers start at 99, so a limb the wrapper leaves unwritten shows up in the whole-vector
// comparisons.
TEST(GmpWrappers, ShiftExamples) {
  W r(2, 99);
  const Word a[] = {0, 1}, b[] = {1, 1};
  pellow_mpn_rshift_2c(r.data(), a, 2, 1);
  EXPECT_EQ(r, (W{kTop, 0}));
  // b is 2^64 + 1. Half of it is 2^63 + 1/2, and this shift rounds up, giving 2^63 + 1.
  pellow_mpn_rshift_2c(r.data(), b, 2, 1);
  EXPECT_EQ(r, (W{kTop + 1, 0}));
  // A shift of 64 still fills two limbs: (2^64 + 1) / 2^64 rounds up to 2, and the high limb is
  // written as 0.
  pellow_mpn_rshift_2c(r.data(), b, 2, 64);
  EXPECT_EQ(r, (W{2, 0}));
  W l(3, 99);
  // The return value repeats the top limb written. Shifting by 1 gives {2, 2, 0} and returns 0;
  // shifting by 64 gives {0, 1, 1} and returns 1.
  EXPECT_EQ(pellow_mpn_lshift(l.data(), b, 2, 1), 0u);
  EXPECT_EQ(l, (W{2, 2, 0}));
  EXPECT_EQ(pellow_mpn_lshift(l.data(), b, 2, 64), 1u);
  EXPECT_EQ(l, (W{0, 1, 1}));
  W s(2, 99);
  // Here the shift drops a whole limb, so the result is one limb long and the return value is that
  // top limb. s[1] lies outside the result and is not checked.
  EXPECT_EQ(pellow_mpn_rshift(s.data(), b, 2, 64), 1u);
  EXPECT_EQ(s[0], 1u);
}

TEST(GmpWrappers, GcdExamples) {
  Word r[1];
  const Word x[] = {12}, zero[] = {0}, y[] = {18};
  // A one-limb zero is accepted as the second operand because both sizes are equal; with a longer
  // x the same y stops the process, as the death test shows.
  EXPECT_EQ(pellow_mpn_gcd(r, x, 1, zero, 1), 1);
  EXPECT_EQ(r[0], 12u);
  EXPECT_EQ(pellow_mpn_gcd(r, x, 1, y, 1), 1);
  EXPECT_EQ(r[0], 6u);
  EXPECT_EQ(pellow_gcd_word(0, 0), 0u);
  EXPECT_EQ(pellow_gcd_word(0, 7), 7u);
  EXPECT_EQ(pellow_gcd_word(7, 0), 7u);
  // A zero word is likewise allowed when x has one limb, and the gcd is then x itself.
  EXPECT_EQ(pellow_mpn_gcd_1(x, 1, 0), 12u);
}

// Values whose gcd and extended gcd take every turn of the small-operand
// paths: a factor of two shared by both (below a limb, a whole limb, more),
// one odd operand, equal operands, one dividing the other, one twice the gcd,
// all-ones limbs, 1, and sizes either side of the extended gcd's stack path
// and of the stack scratch.  The result arrays have exactly the sizes the
// callers give, so a write past them shows under the sanitizers.
TEST(GmpWrappers, GcdsAtTheirBoundariesMatchMpz) {
  const std::vector<W> bases = {{1},          {3},          {kOnes},        {kOnes, kOnes},
                                {0, 1},       {5, 0, 7},    {kTop, kTop},   {kOnes, kOnes, kOnes, kOnes},
                                W(16, kOnes), W(17, 12345), W(15, kOnes - 2),
                                W(64, kOnes), W(65, 12345), W(63, kOnes - 2)};
  // The shifts straddle limb edges: 63, 64 and 65 surround one limb, and 130 is two limbs and two
  // bits. Each base is used at each shift both plain and times 3, so 14 bases give 14 * 6 * 2 =
  // 168 values and 28,224 ordered pairs.
  const Word shifts[] = {0, 1, 63, 64, 65, 130};
  std::vector<Mpz> values;
  for (const W& b : bases) {
    Mpz v = fromLimbs(b.data(), b.size());
    for (Word s : shifts) {
      Mpz t;
      mpz_mul_2exp(t.get(), v.get(), s);
      values.push_back(t);
      // Tripling gives pairs where one value divides the other. It also makes duplicates, such as
      // 1 * 3 beside the base 3, which supply equal operands.
      mpz_mul_ui(t.get(), t.get(), 3);
      values.push_back(t);
    }
  }
  // mpz_size counts no leading zero limbs, so the vector is normalised and exactly as long as the
  // value needs. No value here is zero, so it is never empty.
  auto limbsOf = [](const Mpz& v) {
    W w(mpz_size(v.get()));
    mpz_export(w.data(), nullptr, -1, 8, 0, 0, v.get());
    return w;
  };
  for (const Mpz& a : values) {
    for (const Mpz& b : values) {
      W x = limbsOf(a), y = limbsOf(b);
      auto xn = static_cast<std::int64_t>(x.size()), yn = static_cast<std::int64_t>(y.size());
      // The extended gcd takes the operands in either order and with every
      // pair of signs.
      for (int signs = 0; signs < 4; ++signs) {
        // Bit 0 of the counter negates x and bit 1 negates y. The wrapper takes the sign from the
        // size argument, so the limbs stay the same and only xn or yn changes sign.
        bool nx = signs & 1, ny = signs & 2;
        Mpz sa = a, sb = b;
        if (nx) mpz_neg(sa.get(), sa.get());
        if (ny) mpz_neg(sb.get(), sb.get());
        // The gcd is no larger than the smaller operand, while the cofactor of x is bounded by y
        // and that of y by x. That is why s0 has the length of y and t0 the length of x.
        W g0(std::min(x.size(), y.size())), s0(y.size()), t0(x.size());
        std::int32_t ssn, stn, gn;
        pellow_gcdext(s0.data(), &ssn, t0.data(), &stn, g0.data(), &gn, x.data(), nx ? -xn : xn, y.data(),
                      ny ? -yn : yn);
        Mpz eg, es, et;
        // Many cofactor pairs satisfy the identity, so checking s*x + t*y = g would accept pairs
        // that differ from GMP's. Comparing with mpz_gcdext demands the very same pair.
        mpz_gcdext(eg.get(), es.get(), et.get(), sa.get(), sb.get());
        ASSERT_EQ(fromLimbs(g0.data(), static_cast<std::size_t>(gn)), eg) << sa << " " << sb;
        // The sign of a cofactor travels in its size: ssn = -2 means a negative number of two
        // limbs. The absolute value gives the length and the sign is put back on import.
        ASSERT_EQ(fromLimbs(s0.data(), static_cast<std::size_t>(std::abs(ssn)), ssn < 0), es) << sa << " " << sb;
        ASSERT_EQ(fromLimbs(t0.data(), static_cast<std::size_t>(std::abs(stn)), stn < 0), et) << sa << " " << sb;
      }
      // pellow_mpn_gcd requires xn >= yn. Nothing is lost by skipping, since the loops also visit
      // the same pair the other way round.
      if (x.size() < y.size()) continue;
      W r(y.size());
      std::int64_t rn = pellow_mpn_gcd(r.data(), x.data(), static_cast<std::int64_t>(x.size()), y.data(),
                                       static_cast<std::int64_t>(y.size()));
      Mpz e;
      mpz_gcd(e.get(), a.get(), b.get());
      ASSERT_EQ(rn, static_cast<std::int64_t>(mpz_size(e.get()))) << a << " " << b;
      // This reads all of r, not just the first rn limbs. The vector started at zero, so the limbs
      // above the result must still be zero afterwards.
      EXPECT_EQ(fromLimbs(r.data(), r.size()), e) << a << " " << b;
    }
  }
}

TEST(GmpWrappers, SizeInBaseExportImportScan) {
  const Word s[] = {999};
  // A size of 0 means zero whatever the limb holds, and zero counts as one digit. The 999 would
  // give 3 if it were read.
  EXPECT_EQ(pellow_mpn_sizeinbase(s, 0, 10), 1u);
  EXPECT_EQ(pellow_mpn_sizeinbase1(0, 1), 1u);
  EXPECT_EQ(pellow_mpn_sizeinbase1(255, 16), 2u);
  // The 0xAA bytes act as guards. Exporting 0x0102 at offset 1, high byte first, must give AA 01
  // 02 AA.
  unsigned char buf[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(pellow_mpn_export1(0x0102, buf, 1, 1), 2u);
  EXPECT_EQ(buf[1], 1);
  EXPECT_EQ(buf[2], 2);
  EXPECT_EQ(buf[3], 0xAA);
  // With the last argument 0 the low byte comes first, and offset 0 overwrites the start of the
  // buffer.
  EXPECT_EQ(pellow_mpn_export1(0x0102, buf, 0, 0), 2u);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(buf[1], 1);
  // Zero has no significant bytes, so the export reports a length of 0, unlike the digit count,
  // which is at least 1.
  EXPECT_EQ(pellow_mpn_export1(0, buf, 0, 0), 0u);
  const unsigned char bytes[] = {1, 2, 3};
  Word r[1];
  pellow_mpn_import(r, bytes, 0, 3, 1);
  EXPECT_EQ(r[0], 0x010203u);
  pellow_mpn_import(r, bytes, 0, 3, 0);
  EXPECT_EQ(r[0], 0x030201u);
  // Offset 1 and length 2 pick the bytes 2 and 3, giving 0x0203.
  EXPECT_EQ(pellow_mpn_import1(bytes, 1, 2, 1), 0x0203u);
  EXPECT_EQ(pellow_mpn_import1(bytes, 0, 0, 1), 0u);
  const unsigned char z[] = {0, 0, 5, 0, 7, 0, 0};
  EXPECT_EQ(pellow_scan_nzbyte(z, 0, 7), 2u);
  // When the range holds no nonzero byte, the forward scan returns its end: 5 + 2 = 7.
  EXPECT_EQ(pellow_scan_nzbyte(z, 5, 2), 7u);
  // The backward scan returns the position just after the last nonzero byte. The 7 sits at index
  // 4, so the answer is 5, which leaves 0 free to mean that none was found.
  EXPECT_EQ(pellow_rscan_nzbyte(z, 0, 7), 5u);
  EXPECT_EQ(pellow_rscan_nzbyte(z, 5, 2), 0u);
}

TEST(GmpWrappers, PrimeExamples) {
  Word r[1] = {99};
  // The return value is the limb that would follow the n limbs written. With n = 0 there is
  // nothing to write, so the whole prime, 2, comes back as the return value.
  EXPECT_EQ(pellow_next_prime(r, nullptr, 0), 2u);
  EXPECT_EQ(r[0], 99u) << "writes nothing";
  const Word ones[] = {kOnes};
  // From 2^64 - 1 the next prime needs a second limb: r receives 13 and the 1 is returned.
  EXPECT_EQ(pellow_next_prime(r, ones, 1), 1u);
  EXPECT_EQ(r[0], 13u);  // 2^64 + 13
  const Word one[] = {1};
  EXPECT_EQ(pellow_next_prime(r, one, 1), 0u);
  EXPECT_EQ(r[0], 2u);
  EXPECT_EQ(pellow_next_prime1(0), 2u);
  EXPECT_EQ(pellow_next_prime1(13), 17u);
  EXPECT_EQ(pellow_test_prime1(0, 25), 0);
  // The result follows mpz_probab_prime_p: 0 for composite, 1 for probably prime, 2 for certainly
  // prime. The two-limb check below accepts either nonzero answer.
  EXPECT_EQ(pellow_test_prime1(7, 25), 2);
  EXPECT_EQ(pellow_test_prime1(8, 25), 0);
  const Word big[] = {13, 1};  // 2^64 + 13, a prime
  EXPECT_GT(pellow_test_prime(big, 2, 25), 0);
}

TEST(GmpWrappers, PowmAndInvertExamples) {
  Word r[2] = {99, 99};
  const Word one[] = {1}, zero[] = {0}, three[] = {3}, six[] = {6}, seven[] = {7}, two[] = {2};
  // Modulo 1 every residue is zero, and a zero result has 0 limbs, even for an exponent of 0.
  EXPECT_EQ(pellow_powm(r, three, 1, zero, 0, one, 1), 0);
  EXPECT_EQ(pellow_powm(r, three, 1, zero, 0, seven, 1), 1);
  EXPECT_EQ(r[0], 1u);
  // A negative size marks a negative base, and the result is still the non-negative residue: -27 +
  // 28 = 1.
  EXPECT_EQ(pellow_powm(r, three, -1, three, 1, seven, 1), 1);  // (-3)^3 mod 7 = 1
  EXPECT_EQ(r[0], 1u);
  const Word m64[] = {0, 1}, b32[] = {Word{1} << 32};
  // (2^32)^2 is 2^64, which is exactly the modulus.
  EXPECT_EQ(pellow_powm(r, b32, 1, two, 1, m64, 2), 0) << "a zero result is 0 limbs";
  EXPECT_EQ(pellow_powm_sec(r, b32, 1, two, 1, seven, 1), 1);
  // 3 and 6 share the factor 3, so there is no inverse and the returned size is 0.
  EXPECT_EQ(pellow_invert(r, three, 1, six, 1), 0);
  EXPECT_EQ(pellow_invert(r, three, 1, seven, 1), 1);
  EXPECT_EQ(r[0], 5u);
  // -3 is 4 modulo 7, and 4 * 2 = 8 leaves 1, so the inverse is 2.
  EXPECT_EQ(pellow_invert(r, three, -1, seven, 1), 1);
  EXPECT_EQ(r[0], 2u);
  EXPECT_EQ(pellow_invert(r, zero, 0, seven, 1), 0);
  // Modulus 1 is reported as having no inverse; the random tests carry the same exception.
  EXPECT_EQ(pellow_invert(r, three, 1, one, 1), 0);
  EXPECT_EQ(pellow_invert_word(3, 7), 5u);
  EXPECT_EQ(pellow_invert_word(3, 6), 0u);
  EXPECT_EQ(pellow_invert_word(1, 6), 1u);
  EXPECT_EQ(pellow_invert_word(3, 1), 0u);
  EXPECT_EQ(pellow_powm1(three, 1, two, 1, 7), 2u);
  EXPECT_EQ(pellow_powm1(three, 1, zero, 0, 1), 0u);
  EXPECT_EQ(pellow_powm_word(2, 10, 1000), 24u);
  // 0^0 is taken as 1, while 0 to a positive power is 0.
  EXPECT_EQ(pellow_powm_word(0, 0, 7), 1u);
  EXPECT_EQ(pellow_powm_word(0, 5, 7), 0u);
}

TEST(GmpWrappers, GetDSaturatesTheExponent) {
  const Word v[] = {0, 1};
  EXPECT_EQ(pellow_mpn_get_d(v, 2, 0), std::ldexp(1.0, 64));
  EXPECT_EQ(pellow_mpn_get_d(v, -2, 0), -std::ldexp(1.0, 64));
  // An exponent of 2^32 has 32 zero low bits, so cutting it to 32 bits would turn it into 0 and
  // give 2^64 instead of infinity. The INT64 limits below also catch an overflow when the
  // operand's own bit length is added.
  EXPECT_EQ(pellow_mpn_get_d(v, 2, std::int64_t{1} << 32), INFINITY);
  EXPECT_EQ(pellow_mpn_get_d(v, 2, -(std::int64_t{1} << 32)), 0.0);
  EXPECT_EQ(pellow_mpn_get_d(v, 2, INT64_MAX), INFINITY);
  EXPECT_EQ(pellow_mpn_get_d(v, -2, INT64_MAX), -INFINITY);
  EXPECT_EQ(pellow_mpn_get_d(v, 2, INT64_MIN), 0.0);
  EXPECT_EQ(pellow_mpn_get_d(v, 0, 5), 0.0);
  EXPECT_EQ(pellow_mpn_get_d(v, 2, -64), 1.0);
}

TEST(GmpWrappers, AgainstMpzOnRandomOperands) {
  Gen g(7);
  for (int round = 0; round < 400; ++round) {
    W x = operand(g), y = operand(g);
    // The division and gcd wrappers need the longer operand first, and everything below relies on
    // xn >= yn.
    if (x.size() < y.size()) std::swap(x, y);
    Mpz mx = fromLimbs(x.data(), x.size()), my = fromLimbs(y.data(), y.size());
    std::int64_t xn = static_cast<std::int64_t>(x.size()), yn = static_cast<std::int64_t>(y.size());
    // Keeping the count below the bit length of x's limbs leaves at least one limb after a right
    // shift.
    Word count = g.raw() % (64 * x.size());

    // A left shift needs at most one limb beyond the whole limbs shifted in. The spare limb stays
    // zero and so does not alter the value compared.
    W r(x.size() + count / 64 + 2, 0);
    pellow_mpn_lshift(r.data(), x.data(), xn, count);
    Mpz e;
    mpz_mul_2exp(e.get(), mx.get(), count);
    EXPECT_EQ(fromLimbs(r.data(), r.size()), e);

    std::fill(r.begin(), r.end(), 0);
    pellow_mpn_rshift(r.data(), x.data(), xn, count);
    mpz_fdiv_q_2exp(e.get(), mx.get(), count);
    EXPECT_EQ(fromLimbs(r.data(), x.size() - count / 64), e);

    std::fill(r.begin(), r.end(), 0);
    // A count of 0 is left out because count - 1 would wrap in the length below. The rounding
    // shift keeps xn - (count - 1) / 64 limbs, so 64 drops none and 65 drops one.
    if (count != 0) {
      pellow_mpn_rshift_2c(r.data(), x.data(), xn, count);
      mpz_cdiv_q_2exp(e.get(), mx.get(), count);
      EXPECT_EQ(fromLimbs(r.data(), x.size() - (count - 1) / 64), e);
    }

    // Truncating division, quotient and remainder apart.
    W q(x.size() - y.size() + 1), rem(y.size());
    pellow_mpn_tdiv_q(q.data(), x.data(), xn, y.data(), yn);
    pellow_mpn_tdiv_r(rem.data(), x.data(), xn, y.data(), yn);
    Mpz eq, er;
    mpz_tdiv_qr(eq.get(), er.get(), mx.get(), my.get());
    EXPECT_EQ(fromLimbs(q.data(), q.size()), eq);
    EXPECT_EQ(fromLimbs(rem.data(), rem.size()), er);

    W gr(y.size());
    std::int64_t gn = pellow_mpn_gcd(gr.data(), x.data(), xn, y.data(), yn);
    mpz_gcd(e.get(), mx.get(), my.get());
    EXPECT_EQ(fromLimbs(gr.data(), static_cast<std::size_t>(gn)), e);
    // Setting the low bit keeps the word nonzero, which pellow_mpn_gcd_1 demands once x has more
    // than one limb.
    EXPECT_EQ(pellow_mpn_gcd_1(x.data(), xn, y[0] | 1), mpz_gcd_ui(nullptr, mx.get(), y[0] | 1));

    // Extended gcd with signs, exactly GMP's cofactors.
    bool nx = g.raw() % 2, ny = g.raw() % 2;
    Mpz sx = fromLimbs(x.data(), x.size(), nx), sy = fromLimbs(y.data(), y.size(), ny);
    W g0(y.size()), s0(y.size()), t0(x.size());
    std::int32_t ssn, stn, gn32;
    pellow_gcdext(s0.data(), &ssn, t0.data(), &stn, g0.data(), &gn32, x.data(), nx ? -xn : xn, y.data(),
                  ny ? -yn : yn);
    Mpz eg, es, et;
    mpz_gcdext(eg.get(), es.get(), et.get(), sx.get(), sy.get());
    EXPECT_EQ(fromLimbs(g0.data(), static_cast<std::size_t>(gn32)), eg);
    EXPECT_EQ(fromLimbs(s0.data(), static_cast<std::size_t>(std::abs(ssn)), ssn < 0), es);
    EXPECT_EQ(fromLimbs(t0.data(), static_cast<std::size_t>(std::abs(stn)), stn < 0), et);

    // Modular power and inverse; the modulus is y.
    W ex{g.raw() % 5000};
    W pr(y.size());
    // The exponent can be drawn as 0 and is then passed with size 0, the normalised form of zero.
    std::int64_t pn = pellow_powm(pr.data(), x.data(), nx ? -xn : xn, ex.data(), ex[0] == 0 ? 0 : 1, y.data(), yn);
    Mpz mex = fromLimbs(ex.data(), 1);
    if (mpz_cmp_ui(my.get(), 1) == 0) {
      EXPECT_EQ(pn, 0);
    } else {
      mpz_powm(e.get(), sx.get(), mex.get(), my.get());
      EXPECT_EQ(fromLimbs(pr.data(), static_cast<std::size_t>(pn)), e);
    }
    if (y.size() == 1 && y[0] != 0) {
      Word m0 = y[0];
      Word p1 = pellow_powm1(x.data(), xn, ex.data(), ex[0] == 0 ? 0 : 1, m0);
      mpz_powm(e.get(), mx.get(), mex.get(), my.get());
      EXPECT_EQ(p1, m0 == 1 ? 0 : mpz_get_ui(e.get()));
    }
    std::int64_t in = pellow_invert(pr.data(), x.data(), nx ? -xn : xn, y.data(), yn);
    // Modulus 1 is ruled out before mpz is asked, to match the wrapper's answer of no inverse
    // there.
    bool has = mpz_cmp_ui(my.get(), 1) > 0 && mpz_invert(e.get(), sx.get(), my.get()) != 0;
    EXPECT_EQ(in != 0, has);
    if (has) {
      EXPECT_EQ(fromLimbs(pr.data(), static_cast<std::size_t>(in)), e);
    }
    // pellow_powm_sec stops the process on an even modulus, so only odd ones reach it.
    if (y[0] & 1) {
      W sr(y.size());
      std::int64_t sn = pellow_powm_sec(sr.data(), x.data(), xn, ex.data(), 1, y.data(), yn);
      if (ex[0] != 0 && mpz_cmp_ui(my.get(), 1) != 0) {
        mpz_powm(e.get(), mx.get(), mex.get(), my.get());
        EXPECT_EQ(fromLimbs(sr.data(), static_cast<std::size_t>(sn)), e);
      }
    }

    // Logic over the shorter length.
    W lr(y.size());
    pellow_mpn_and_n(lr.data(), x.data(), y.data(), yn);
    // The logic wrappers take one common length, so the reference is built from the low yn limbs
    // of x.
    Mpz xlow = fromLimbs(x.data(), y.size());
    mpz_and(e.get(), xlow.get(), my.get());
    EXPECT_EQ(fromLimbs(lr.data(), lr.size()), e);
    pellow_mpn_ior_n(lr.data(), x.data(), y.data(), yn);
    mpz_ior(e.get(), xlow.get(), my.get());
    EXPECT_EQ(fromLimbs(lr.data(), lr.size()), e);
    pellow_mpn_xor_n(lr.data(), x.data(), y.data(), yn);
    mpz_xor(e.get(), xlow.get(), my.get());
    EXPECT_EQ(fromLimbs(lr.data(), lr.size()), e);
    pellow_mpn_andn_n(lr.data(), x.data(), y.data(), yn);
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_EQ(lr[i], x[i] & ~y[i]);

    // Doubles, digits, byte images, primes.
    EXPECT_EQ(pellow_mpn_get_d(x.data(), nx ? -xn : xn, 0), mpz_get_d(sx.get()));
    long ex2;
    // mpz returns a fraction d and exponent ex2 with mx close to d * 2^ex2, so scaling by ex2 -
    // 100 gives the expected value of x * 2^-100.
    double d = mpz_get_d_2exp(&ex2, mx.get());
    EXPECT_EQ(pellow_mpn_get_d(x.data(), xn, -100), std::ldexp(d, static_cast<int>(ex2 - 100)));
    // For bases that are not powers of two, GMP's digit count may be one too high. The wrapper
    // must return the same count, not merely a sufficient one.
    for (int base : {2, 10, 16, 62}) EXPECT_EQ(pellow_mpn_sizeinbase(x.data(), xn, base), mpz_sizeinbase(mx.get(), base));
    // The export starts at offset 1, so byte 0 is a guard that must still be 0xAA afterwards.
    std::vector<unsigned char> bytes(x.size() * 8 + 2, 0xAA), ref(x.size() * 8);
    for (Word msbf : {Word{0}, Word{1}}) {
      Word n = pellow_mpn_export(x.data(), xn, bytes.data(), 1, msbf);
      std::size_t refN = 0;
      mpz_export(ref.data(), &refN, msbf ? 1 : -1, 1, 0, 0, mx.get());
      ASSERT_EQ(n, refN);
      EXPECT_EQ(std::memcmp(bytes.data() + 1, ref.data(), n), 0);
      EXPECT_EQ(bytes[0], 0xAA);
      // The byte count is rounded up to whole limbs: 9 bytes need (9 + 7) / 8 = 2.
      W back((n + 7) / 8);
      pellow_mpn_import(back.data(), bytes.data(), 1, n, msbf);
      EXPECT_EQ(fromLimbs(back.data(), back.size()), mx);
    }
    // Prime searches grow costly quickly with size, so they run on at most 4 limbs.
    if (x.size() <= 4) {
      W np(x.size());
      Word top = pellow_next_prime(np.data(), x.data(), xn);
      mpz_nextprime(e.get(), mx.get());
      W full = np;
      // The returned limb sits above the xn limbs written, so it is appended to rebuild the full
      // prime.
      if (top != 0) full.push_back(top);
      EXPECT_EQ(fromLimbs(full.data(), full.size()), e);
      EXPECT_EQ(pellow_test_prime(x.data(), xn, 10), mpz_probab_prime_p(mx.get(), 10));
    }
  }
}

TEST(GmpWrappers, OneLimbWrappersAgainstMpz) {
  Gen g(8);
  for (int round = 0; round < 2000; ++round) {
    // The low bit makes m odd and therefore nonzero, so it can serve as a modulus throughout.
    Word x = g.word(), y = g.word(), m = g.word() | 1;
    Mpz mx = fromLimbs(&x, 1), my = fromLimbs(&y, 1), mm = fromLimbs(&m, 1), e;
    EXPECT_EQ(pellow_gcd_word(x, y), (x == 0 ? y : y == 0 ? x : mpz_gcd_ui(nullptr, mx.get(), y)));
    Word ex = y % 100000;
    mpz_powm_ui(e.get(), mx.get(), ex, mm.get());
    EXPECT_EQ(pellow_powm_word(x, ex, m), m == 1 ? 0 : ex == 0 ? 1 : mpz_get_ui(e.get()));
    bool has = m > 1 && x != 0 && mpz_invert(e.get(), mx.get(), mm.get()) != 0;
    EXPECT_EQ(pellow_invert_word(x, m), has ? mpz_get_ui(e.get()) : (x == 1 && m > 1 ? 1 : 0));
    // There is a prime between n and 2n, so below 2^62 the next one is under 2^63 and fits in the
    // single word returned.
    if (x >= 2 && x < (Word{1} << 62)) {
      mpz_nextprime(e.get(), mx.get());
      EXPECT_EQ(pellow_next_prime1(x), mpz_get_ui(e.get()));
    }
    EXPECT_EQ(pellow_test_prime1(x, 15), x == 0 ? 0 : mpz_probab_prime_p(mx.get(), 15));
    EXPECT_EQ(pellow_mpn_sizeinbase1(x, 10), x == 0 ? 1 : mpz_sizeinbase(mx.get(), 10));
    unsigned char buf[8];
    for (Word msbf : {Word{0}, Word{1}}) {
      Word n = pellow_mpn_export1(x, buf, 0, msbf);
      EXPECT_EQ(n, ardeck::wordByteCount(x));
      // Reading the bytes back in the same order must restore x. For x = 0 this is a round trip
      // over no bytes.
      EXPECT_EQ(pellow_mpn_import1(buf, 0, n, msbf), x);
    }
  }
}

using GmpWrappersDeathTest = ::testing::Test;

// The message names the assertion, the wrappers' source, the fixed line and
// the function.
std::string message(const char* text, int line, const char* fn) {
  return std::string("cbits/gmp_wrappers\\.c:") + std::to_string(line) + ": " + fn + ": Assertion `" + text +
         "' failed";
}

TEST_F(GmpWrappersDeathTest, BrokenPreconditionsStopWithTheirMessage) {
  // In this style each death check starts the test binary again and runs the test up to that
  // statement, instead of carrying on in a plain forked child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Word r[4] = {0}, one[] = {1}, zero[] = {0}, two[] = {0, 1}, even[] = {4};
  EXPECT_DEATH(pellow_mpn_gcd_1(one, 0, 1), message("xn > 0", 220, "pellow_mpn_gcd_1"));
  EXPECT_DEATH(pellow_mpn_gcd_1(two, 2, 0), message("xn == 1 \\|\\| y != 0", 221, "pellow_mpn_gcd_1"));
  EXPECT_DEATH(pellow_mpn_gcd(r, one, 1, two, 2), message("xn >= yn", 235, "pellow_mpn_gcd"));
  EXPECT_DEATH(pellow_mpn_gcd(r, one, 1, one, 0), message("yn > 0", 236, "pellow_mpn_gcd"));
  // The sizes are valid here, so the earlier two checks pass and the zero one-limb y beside a
  // longer x reaches the third.
  EXPECT_DEATH(pellow_mpn_gcd(r, two, 2, zero, 1),
               message("xn == yn \\|\\| yn > 1 \\|\\| y0\\[0\\] != 0", 237, "pellow_mpn_gcd"));
  EXPECT_DEATH(pellow_mpn_tdiv_q(r, one, 1, two, 2), message("nn>=dn", 350, "pellow_mpn_tdiv_q"));
  EXPECT_DEATH(pellow_mpn_tdiv_r(r, one, 1, two, 2), message("nn>=dn", 372, "pellow_mpn_tdiv_r"));
  EXPECT_DEATH(pellow_mpn_sizeinbase(one, 1, 1), message("2 <= base && base <= 256", 394, "pellow_mpn_sizeinbase"));
  EXPECT_DEATH(pellow_mpn_sizeinbase(one, 1, 257), message("2 <= base && base <= 256", 394, "pellow_mpn_sizeinbase"));
  unsigned char buf[16];
  EXPECT_DEATH(pellow_mpn_export(one, 1, buf, 0, 2), message("msbf == 0 \\|\\| msbf == 1", 416, "pellow_mpn_export"));
  EXPECT_DEATH(pellow_mpn_import1(buf, 0, 1, 2), message("msbf == 0 \\|\\| msbf == 1", 449, "pellow_mpn_import1"));
  // Nine bytes are one more than a 64-bit word can hold.
  EXPECT_DEATH(pellow_mpn_import1(buf, 0, 9, 1), message("srclen <= SIZEOF_LMWORD", 450, "pellow_mpn_import1"));
  EXPECT_DEATH(pellow_mpn_import(r, buf, 0, 1, 3), message("msbf == 0 \\|\\| msbf == 1", 472, "pellow_mpn_import"));
  EXPECT_DEATH(pellow_next_prime(r, one, -1), message("sn>=0", 570, "pellow_next_prime"));
  EXPECT_DEATH(pellow_powm(r, one, 1, one, 1, zero, 1), message("!mp_limb_zero_p\\(mp,mn\\)", 632, "pellow_powm"));
  {
    // The engine hands a modulus of no words on to that check, reading none.
    ardeck::MutableWordArray out = ardeck::newWordArray(1);
    const ardeck::WordArray b = ardeck::bigNatFromWord(3), e = ardeck::bigNatFromWord(5);
    EXPECT_DEATH(ardeck::backend::gmp::bignat_powmod(out, b, e, ardeck::WordArray()),
                 message("!mp_limb_zero_p\\(mp,mn\\)", 632, "pellow_powm"));
  }
  EXPECT_DEATH(pellow_powm1(one, 1, one, 1, 0), message("m0", 670, "pellow_powm1"));
  EXPECT_DEATH(pellow_powm_sec(r, one, 1, one, 1, zero, 0), message("!mp_limb_zero_p\\(mp,mn\\)", 713, "pellow_powm_sec"));
  EXPECT_DEATH(pellow_powm_sec(r, one, 1, one, 1, even, 1), message("mp\\[0\\] & 1", 714, "pellow_powm_sec"));
  // The modulus is nonzero and odd so that both modulus checks pass and the empty exponent is what
  // stops the call.
  Word three[] = {3};
  EXPECT_DEATH(pellow_powm_sec(r, one, 1, one, 0, three, 1), message("en > 0", 725, "pellow_powm_sec"));
  // The result-size checks guard GMP itself: a modulus longer than the
  // result room GMP reports cannot be built from valid operands, so only the
  // gcdext room check is reachable, with a gcd that cannot fit.
  Word big[] = {6, 6};
  // The gcd of a number and zero is the number itself, here two limbs, while g0 has room for one.
  Word g0[1], s0[2], t0[2];
  std::int32_t ssn, stn, gn;
  EXPECT_DEATH(pellow_gcdext(s0, &ssn, t0, &stn, g0, &gn, big, 2, big, 0),
               message("0 <= \\*gn && \\*gn <= gn0", 318, "pellow_gcdext"));
}

// Zero-size operands: the wrappers never look at the limbs of a size-0 operand,
// so a pointer at stale limbs (or at a block with no bytes) gives the value of zero.
TEST(GmpWrappers, ZeroSizeOperandsReadNoLimb) {
  // The stale limbs are nonzero, so reading them would change the answers below, while reading the
  // empty block would go past its end.
  const Word stale[] = {0x7777, 0x9999};
  rt::MutableByteArray empty = rt::allocateByteArray(0);
  const Word* nothing = reinterpret_cast<const Word*>(empty.data());
  for (const Word* z : {stale, nothing}) {
    EXPECT_EQ(pellow_mpn_get_d(z, 0, 5), 0.0);
    EXPECT_EQ(pellow_mpn_sizeinbase(z, 0, 10), 1u);
    unsigned char out[16] = {};
    EXPECT_EQ(pellow_mpn_export(z, 0, out, 0, 1), 0u);
    EXPECT_EQ(pellow_test_prime(z, 0, 25), 0);
    Word r[3] = {};
    EXPECT_EQ(pellow_next_prime(r, z, 0), 2u);
    const Word three[] = {3}, seven[] = {7}, big[] = {5, 1};
    // The two-limb modulus 2^64 + 5 takes these cases beyond a single word. A zero base gives 0
    // limbs, and a zero exponent gives the one-limb value 1.
    EXPECT_EQ(pellow_powm(r, z, 0, three, 1, big, 2), 0);      // 0^3
    EXPECT_EQ(pellow_powm(r, three, 1, z, 0, big, 2), 1);      // 3^0
    EXPECT_EQ(r[0], 1u);
    EXPECT_EQ(pellow_powm1(z, 0, three, 1, 7), 0u);
    EXPECT_EQ(pellow_powm1(three, 1, z, 0, 7), 1u);
    EXPECT_EQ(pellow_invert(r, z, 0, seven, 1), 0);
    // A modulus of size 0 gives the answer no inverse here, whereas pellow_powm stops the process
    // on a zero modulus.
    EXPECT_EQ(pellow_invert(r, three, 1, z, 0), 0);
    // With length 0 there is no result to compare; the calls just have to return without touching
    // the operands.
    pellow_mpn_and_n(r, z, z, 0);
    pellow_mpn_xor_n(r, z, z, 0);
  }
}

}  // namespace
