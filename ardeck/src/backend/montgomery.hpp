// Modular powers for an odd modulus of one, two or four words in Montgomery
// form: each product and its reduction in registers, with no division.  The
// caller brings the base into Montgomery form.
#pragma once

#include <bit>
#include <cstddef>

#include "ardeck/primitives.hpp"

namespace ardeck::backend::montgomery {

using u128 = unsigned __int128;

// -m^-1 mod 2^64 for an odd m.
inline Word negInverse(Word m) noexcept {
  Word inv = m;  // right to 3 bits: m * m = 1 mod 8
  for (int i = 0; i < 5; ++i) inv *= 2 - m * inv;
  return 0 - inv;
}

// Residues modulo an odd one-word m, kept below m; R = 2^64.
struct OneWord {
  using Value = Word;
  Word m, minv;

  explicit OneWord(Word modulus) noexcept : m(modulus), minv(negInverse(modulus)) {}

  // a * b / R mod m, for a, b < m: three multiplications.
  Word mul(Word a, Word b) const noexcept {
    const u128 t = static_cast<u128>(a) * b;
    const Word q = static_cast<Word>(t) * minv;
    const u128 qm = static_cast<u128>(q) * m;
    // t + qm has a zero low word, carried out unless t's was zero too; each
    // high word is below m, so the sum is below 2m.
    const Word carry = static_cast<Word>(t) != 0;
    Word r;
    const bool over = __builtin_add_overflow(static_cast<Word>(t >> 64), static_cast<Word>(qm >> 64) + carry, &r);
    if (over || r >= m) r -= m;
    return r;
  }
  Word sqr(Word a) const noexcept { return mul(a, a); }
  Word fromMontgomery(Word a) const noexcept { return mul(a, 1); }
};

#if defined(__x86_64__)
// The two- and four-word kernels, in x86-64 assembly.
#define ARDECK_MONTGOMERY_ASM 1

// Residues modulo an odd two-word m (top word nonzero); R = 2^128.  Values
// are kept below R, not below m: a reduction of t < R^2 is below R + m, and
// m is taken off only when it reaches R, a carry out of the top word, so
// that no comparison with m lies on the chain from one product to the next.
// In assembly: the compiler keeps the three- and four-word sums of this
// chain in memory.
struct TwoWords {
  struct Value {
    Word w[2];
  };
  Word m0, m1, minv;

  explicit TwoWords(const Word* m) noexcept : m0(m[0]), m1(m[1]), minv(negInverse(m[0])) {}

  // (t0, ..., t4) += q m, where t4 takes the carries out of t3.
  [[gnu::always_inline]] void addmul(Word& t0, Word& t1, Word& t2, Word& t3, Word& t4, Word q) const noexcept {
    Word c;
    __asm__(
        "movq %[q], %%rax\n\t"
        "mulq %[m0]\n\t"
        "addq %%rax, %[t0]\n\t"
        "adcq $0, %%rdx\n\t"
        "movq %%rdx, %[c]\n\t"
        "movq %[q], %%rax\n\t"
        "mulq %[m1]\n\t"
        "addq %[c], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "addq %%rax, %[t1]\n\t"
        "adcq %%rdx, %[t2]\n\t"
        "adcq $0, %[t3]\n\t"
        "adcq $0, %[t4]\n\t"
        : [t0] "+&r"(t0), [t1] "+&r"(t1), [t2] "+&r"(t2), [t3] "+&r"(t3), [t4] "+&r"(t4), [c] "=&r"(c)
        : [q] "r"(q), [m0] "rm"(m0), [m1] "rm"(m1)
        : "rax", "rdx", "cc");
  }

  // (t0, t1, t2, t3) / R mod m, below R, for t < R^2: two word reductions,
  // each adding q m at its word for the q that clears it.
  [[gnu::always_inline]] Value reduce(Word t0, Word t1, Word t2, Word t3) const noexcept {
    Word t4 = 0, t5 = 0, k;  // t5 stays 0: the sum is below R^2 + R m
    addmul(t0, t1, t2, t3, t4, t0 * minv);
    addmul(t1, t2, t3, t4, t5, t1 * minv);
    // (t2, t3, t4) < R + m: m off it, by a mask, when t4 is set.
    __asm__(
        "negq %[t4]\n\t"
        "movq %[m0], %[k]\n\t"
        "andq %[t4], %[k]\n\t"
        "andq %[m1], %[t4]\n\t"
        "subq %[k], %[t2]\n\t"
        "sbbq %[t4], %[t3]\n\t"
        : [t2] "+&r"(t2), [t3] "+&r"(t3), [t4] "+&r"(t4), [k] "=&r"(k)
        : [m0] "rm"(m0), [m1] "rm"(m1)
        : "cc");
    return Value{{t2, t3}};
  }

  // a * b / R mod m, below R, for a, b < R: four multiplications and the
  // reduction.
  [[gnu::always_inline]] Value mul(Value a, Value b) const noexcept {
    Word t0, t1, t2, t3;
    __asm__(
        "movq %[a0], %%rax\n\t"
        "mulq %[b0]\n\t"
        "movq %%rax, %[t0]\n\t"
        "movq %%rdx, %[t1]\n\t"
        "movq %[a1], %%rax\n\t"
        "mulq %[b1]\n\t"
        "movq %%rax, %[t2]\n\t"
        "movq %%rdx, %[t3]\n\t"
        "movq %[a0], %%rax\n\t"
        "mulq %[b1]\n\t"
        "addq %%rax, %[t1]\n\t"
        "adcq %%rdx, %[t2]\n\t"
        "adcq $0, %[t3]\n\t"
        "movq %[a1], %%rax\n\t"
        "mulq %[b0]\n\t"
        "addq %%rax, %[t1]\n\t"
        "adcq %%rdx, %[t2]\n\t"
        "adcq $0, %[t3]\n\t"
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3)
        : [a0] "rm"(a.w[0]), [a1] "rm"(a.w[1]), [b0] "rm"(b.w[0]), [b1] "rm"(b.w[1])
        : "rax", "rdx", "cc");
    return reduce(t0, t1, t2, t3);
  }

  // a^2 / R mod m, below R: three multiplications, the cross product doubled.
  [[gnu::always_inline]] Value sqr(Value a) const noexcept {
    Word t0, t1, t2, t3, c;
    __asm__(
        "movq %[a0], %%rax\n\t"
        "mulq %%rax\n\t"
        "movq %%rax, %[t0]\n\t"
        "movq %%rdx, %[t1]\n\t"
        "movq %[a1], %%rax\n\t"
        "mulq %%rax\n\t"
        "movq %%rax, %[t2]\n\t"
        "movq %%rdx, %[t3]\n\t"
        "movq %[a0], %%rax\n\t"
        "mulq %[a1]\n\t"
        "xorl %k[c], %k[c]\n\t"
        "addq %%rax, %%rax\n\t"
        "adcq %%rdx, %%rdx\n\t"
        "adcq $0, %[c]\n\t"
        "addq %%rax, %[t1]\n\t"
        "adcq %%rdx, %[t2]\n\t"
        "adcq %[c], %[t3]\n\t"
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [c] "=&r"(c)
        : [a0] "rm"(a.w[0]), [a1] "rm"(a.w[1])
        : "rax", "rdx", "cc");
    return reduce(t0, t1, t2, t3);
  }

  // a / R mod m, below m.  The reduction of a < R is at most m, and m only
  // when a is a multiple of m.
  Value fromMontgomery(Value a) const noexcept {
    const Value r = reduce(a.w[0], a.w[1], 0, 0);
    if (r.w[1] == m1 && r.w[0] == m0) return Value{{0, 0}};
    return r;
  }
};

// Whether the processor has mulx, adcx and adox, which FourWords runs on: a
// multiplication that leaves the flags alone and two carry chains, so that
// each row of a product adds its low and its high words in one pass.
inline bool hasMulxAdx() noexcept {
  // Read once; the explicit start makes the answer right even for a call
  // from another library's static constructor that runs before the
  // compiler's own start-up code.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("adx");
  }();
  return has;
}

// (t0, ..., t5) += x * p[0, 4), where t5 takes the carries out of t4.
[[gnu::always_inline]] inline void addmulRow(Word& t0, Word& t1, Word& t2, Word& t3, Word& t4, Word& t5, Word x,
                                             const Word* p) noexcept {
  Word lo, hi, z;
  __asm__(
      "xorl %k[z], %k[z]\n\t"
      "mulxq (%[p]), %[lo], %[hi]\n\t"
      "adcxq %[lo], %[t0]\n\t"
      "adoxq %[hi], %[t1]\n\t"
      "mulxq 8(%[p]), %[lo], %[hi]\n\t"
      "adcxq %[lo], %[t1]\n\t"
      "adoxq %[hi], %[t2]\n\t"
      "mulxq 16(%[p]), %[lo], %[hi]\n\t"
      "adcxq %[lo], %[t2]\n\t"
      "adoxq %[hi], %[t3]\n\t"
      "mulxq 24(%[p]), %[lo], %[hi]\n\t"
      "adcxq %[lo], %[t3]\n\t"
      "adoxq %[hi], %[t4]\n\t"
      "adcxq %[z], %[t4]\n\t"
      "adoxq %[z], %[t5]\n\t"
      "adcxq %[z], %[t5]\n\t"
      : [t0] "+&r"(t0), [t1] "+&r"(t1), [t2] "+&r"(t2), [t3] "+&r"(t3), [t4] "+&r"(t4), [t5] "+&r"(t5),
        [lo] "=&r"(lo), [hi] "=&r"(hi), [z] "=&r"(z)
      : [p] "r"(p), "d"(x), "m"(*reinterpret_cast<const Word(*)[4]>(p))
      : "cc");
}

// Residues modulo an odd four-word m (top word nonzero) on a processor with
// mulx and adx (hasMulxAdx); R = 2^256.  Kept below R as TwoWords keeps
// them.  A product runs four rounds of a row of a times a word of b and a
// row that clears the low word; a square forms a^2 in eight words, with its
// six cross products once, and then clears its low four words a round each.
struct FourWords {
  struct Value {
    Word w[4];
  };
  Word m[4], minv;

  explicit FourWords(const Word* modulus) noexcept : m{modulus[0], modulus[1], modulus[2], modulus[3]},
                                                      minv(negInverse(modulus[0])) {}

  // (t0, t1, t2, t3) + top R, top 0 or 1 and the sum below R + m, less m
  // when top is set: below R.
  [[gnu::always_inline]] Value finish(Word t0, Word t1, Word t2, Word t3, Word top) const noexcept {
    const Word mask = 0 - top;
    __asm__(
        "subq %[k0], %[t0]\n\t"
        "sbbq %[k1], %[t1]\n\t"
        "sbbq %[k2], %[t2]\n\t"
        "sbbq %[k3], %[t3]\n\t"
        : [t0] "+r"(t0), [t1] "+r"(t1), [t2] "+r"(t2), [t3] "+r"(t3)
        : [k0] "r"(m[0] & mask), [k1] "r"(m[1] & mask), [k2] "r"(m[2] & mask), [k3] "r"(m[3] & mask)
        : "cc");
    return Value{{t0, t1, t2, t3}};
  }

  // a * b / R mod m, below R, for a, b < R.  After round i the words are
  // (a (b mod 2^64i) + q m) / 2^64i < a + m < 2R.
  [[gnu::always_inline]] Value mul(const Value& a, const Value& b) const noexcept {
    Word t0 = 0, t1 = 0, t2 = 0, t3 = 0, t4 = 0, t5 = 0;
    for (int i = 0; i < 4; ++i) {
      addmulRow(t0, t1, t2, t3, t4, t5, b.w[i], a.w);
      addmulRow(t0, t1, t2, t3, t4, t5, t0 * minv, m);
      t0 = t1, t1 = t2, t2 = t3, t3 = t4, t4 = t5, t5 = 0;  // t0 was cleared
    }
    return finish(t0, t1, t2, t3, t4);
  }

  // a^2 / R mod m, below R, for a < R.
  [[gnu::always_inline]] Value sqr(const Value& a) const noexcept {
    Word t0, t1, t2, t3, t4, t5, t6, t7, lo, hi, z;
    __asm__(
        // The cross products a_i a_j, i < j, into words 1 to 6.
        "movq (%[a]), %%rdx\n\t"
        "xorl %k[z], %k[z]\n\t"
        "mulxq 8(%[a]), %[t1], %[t2]\n\t"
        "mulxq 16(%[a]), %[lo], %[t3]\n\t"
        "adcxq %[lo], %[t2]\n\t"
        "mulxq 24(%[a]), %[lo], %[t4]\n\t"
        "adcxq %[lo], %[t3]\n\t"
        "adcxq %[z], %[t4]\n\t"
        "movq 8(%[a]), %%rdx\n\t"
        "xorl %k[z], %k[z]\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[t3]\n\t"
        "adoxq %[hi], %[t4]\n\t"
        "mulxq 24(%[a]), %[lo], %[t5]\n\t"
        "adcxq %[lo], %[t4]\n\t"
        "adoxq %[z], %[t5]\n\t"
        "adcxq %[z], %[t5]\n\t"
        "movq 16(%[a]), %%rdx\n\t"
        "xorl %k[z], %k[z]\n\t"
        "mulxq 24(%[a]), %[lo], %[t6]\n\t"
        "adcxq %[lo], %[t5]\n\t"
        "adcxq %[z], %[t6]\n\t"
        // Doubled into words 1 to 7.
        "xorl %k[t7], %k[t7]\n\t"
        "addq %[t1], %[t1]\n\t"
        "adcq %[t2], %[t2]\n\t"
        "adcq %[t3], %[t3]\n\t"
        "adcq %[t4], %[t4]\n\t"
        "adcq %[t5], %[t5]\n\t"
        "adcq %[t6], %[t6]\n\t"
        "adcq $0, %[t7]\n\t"
        // The squares a_i^2 at words 2i and 2i + 1.
        "movq (%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[t0], %[hi]\n\t"
        "addq %[hi], %[t1]\n\t"
        "movq 8(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcq %[lo], %[t2]\n\t"
        "adcq %[hi], %[t3]\n\t"
        "movq 16(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcq %[lo], %[t4]\n\t"
        "adcq %[hi], %[t5]\n\t"
        "movq 24(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcq %[lo], %[t6]\n\t"
        "adcq %[hi], %[t7]\n\t"
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5),
          [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi), [z] "=&r"(z)
        : [a] "r"(a.w), "m"(a.w)
        : "rdx", "cc");
    // Round i clears word i; its carries out of word i + 4 are kept apart,
    // for word i + 5, as no later round reads that word's low neighbours.
    Word c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    addmulRow(t0, t1, t2, t3, t4, c0, t0 * minv, m);
    addmulRow(t1, t2, t3, t4, t5, c1, t1 * minv, m);
    addmulRow(t2, t3, t4, t5, t6, c2, t2 * minv, m);
    addmulRow(t3, t4, t5, t6, t7, c3, t3 * minv, m);
    __asm__(
        "addq %[c0], %[t5]\n\t"
        "adcq %[c1], %[t6]\n\t"
        "adcq %[c2], %[t7]\n\t"
        "adcq $0, %[c3]\n\t"
        : [t5] "+r"(t5), [t6] "+r"(t6), [t7] "+r"(t7), [c3] "+r"(c3)
        : [c0] "r"(c0), [c1] "r"(c1), [c2] "r"(c2)
        : "cc");
    return finish(t4, t5, t6, t7, c3);
  }

  // a / R mod m, below m: as TwoWords::fromMontgomery.
  Value fromMontgomery(const Value& a) const noexcept {
    const Value r = mul(a, Value{{1, 0, 0, 0}});
    if (r.w[0] == m[0] && r.w[1] == m[1] && r.w[2] == m[2] && r.w[3] == m[3]) return Value{{0, 0, 0, 0}};
    return r;
  }
};
#endif

// The window width for an exponent of so many bits: as many odd powers kept
// as pays for their making.
inline unsigned windowFor(std::size_t bits) noexcept {
  if (bits <= 7) return 1;
  if (bits <= 25) return 2;
  if (bits <= 81) return 3;
  if (bits <= 241) return 4;
  if (bits <= 673) return 5;
  return 6;
}

// x^e mod m in field f, given xr = x R mod m, and e of ne words whose top
// word is nonzero.  Left to right, over windows of odd powers.
template <class Field>
typename Field::Value powModOdd(const Field& f, typename Field::Value xr, const Word* e, std::size_t ne) noexcept {
  using Value = typename Field::Value;
  const std::size_t bits = 64 * ne - static_cast<std::size_t>(std::countl_zero(e[ne - 1]));
  const unsigned k = windowFor(bits);
  auto bit = [e](std::size_t i) { return (e[i / 64] >> (i % 64)) & 1; };
  // odd[i] = x^(2i+1), in Montgomery form.
  Value odd[32];
  odd[0] = xr;
  if (k > 1) {
    const Value x2 = f.sqr(xr);
    for (std::size_t i = 1; i < (std::size_t{1} << (k - 1)); ++i) odd[i] = f.mul(odd[i - 1], x2);
  }
  // The window ending at bit i-1, a set bit: bits i-1 down to lo, lo the
  // lowest set bit within k of them.  Its value, odd.
  auto window = [&](std::size_t i, std::size_t& lo) {
    lo = i > k ? i - k : 0;
    while (!bit(lo)) ++lo;
    Word v = 0;
    for (std::size_t j = i; j-- > lo;) v = (v << 1) | bit(j);
    return v;
  };
  std::size_t i;
  Value acc = odd[window(bits, i) >> 1];  // the top bit is set
  while (i > 0) {
    if (!bit(i - 1)) {
      acc = f.sqr(acc);
      --i;
      continue;
    }
    std::size_t lo;
    const Word w = window(i, lo);
    for (std::size_t s = lo; s < i; ++s) acc = f.sqr(acc);
    acc = f.mul(acc, odd[w >> 1]);
    i = lo;
  }
  return f.fromMontgomery(acc);
}

}  // namespace ardeck::backend::montgomery
