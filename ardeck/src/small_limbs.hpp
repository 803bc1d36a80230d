#pragma once
// Carry chains over a few limbs, written out inline: up to kInlineLimbs words
// a call into an engine, and the engine's dispatch on the sizes, cost more
// than the arithmetic itself.  Every engine gives the same words, so the
// number types may take these for small operands whichever engine they use.
#include <cstddef>

#include "ardeck/primitives.hpp"
#include "ardeck/word_array.hpp"
#include "backend/native_kernels.hpp"

namespace ardeck::detail {

namespace kernel = backend::native::kernel;

inline constexpr std::size_t kInlineLimbs = 8;
// Products of operands up to this size are multiplied inline: GMP's
// schoolbook loop is faster per word, but not by the cost of reaching it.
inline constexpr std::size_t kInlineMulLimbs = 2;

// One carry chain over nx words (nx >= ny), y taken as 0 above ny; gives the
// carry out of the top.  r may be x or y.  Step is the engine kernels' add or
// subtract with carry; the tail runs in the same loop, with no call to copy it.
template <Word (*Step)(Word, Word, unsigned char&) noexcept>
inline Word carryChain(Word* r, const Word* x, std::size_t nx, const Word* y, std::size_t ny) noexcept {
  unsigned char c = 0;
  std::size_t i = 0;
  for (; i < ny; ++i) r[i] = Step(x[i], y[i], c);
  for (; i < nx; ++i) r[i] = Step(x[i], 0, c);
  return c;
}

#if defined(__x86_64__)
// The same chain with the flag kept in the carry register from word to word:
// through the intrinsics the compiler parks each word in a stack slot and
// moves the flag in and out of a register, twice the instructions per word.
// The words go two to a step whose two loads come before its two stores: a
// load that follows a store of the loop waits wherever the core cannot yet
// tell the two apart (where the arrays lie decides it), and a loop of one
// word at a time, each load after the last store, ran slower.  An odd low
// word goes first, alone.  The index runs from -n up to 0 past the ends of
// the arrays; inc, lea, mov and jrcxz leave the carry flag alone.  The loop,
// some 40 bytes, starts a 64-byte line: inlined where it falls, a loop that
// straddled two lines ran at half speed.  Gives the carry out of the n >= 1
// words; volatile, as the words written are the result even where the carry
// is not used.
#define ARDECK_CARRY_CHAIN(name, op)                                                         \
  inline Word name(Word* r, const Word* x, const Word* y, std::size_t n) noexcept {          \
    Word c, t;                                                                                \
    std::ptrdiff_t i = -static_cast<std::ptrdiff_t>(n);                                       \
    asm volatile("test $1, %b[i]\n\t" /* the carry flag clear; odd -n is odd n */          \
                 "jz 1f\n\t"                                                                \
                 "mov (%[x],%[i],8), %[c]\n\t"                                              \
                 op " (%[y],%[i],8), %[c]\n\t"                                              \
                 "mov %[c], (%[r],%[i],8)\n\t"                                              \
                 "inc %[i]\n\t"                                                             \
                 "jrcxz 2f\n\t"                                                             \
                 ".p2align 6\n\t"                                                           \
                 "1:\n\t"                                                                   \
                 "mov (%[x],%[i],8), %[c]\n\t"                                              \
                 "mov 8(%[x],%[i],8), %[t]\n\t"                                             \
                 op " (%[y],%[i],8), %[c]\n\t"                                              \
                 op " 8(%[y],%[i],8), %[t]\n\t"                                             \
                 "mov %[c], (%[r],%[i],8)\n\t"                                              \
                 "mov %[t], 8(%[r],%[i],8)\n\t"                                             \
                 "lea 2(%[i]), %[i]\n\t"                                                    \
                 "jrcxz 2f\n\t"                                                             \
                 "jmp 1b\n\t"                                                               \
                 "2:\n\t"                                                                   \
                 "mov $0, %k[c]\n\t"                                                        \
                 "setc %b[c]\n\t"                                                           \
                 : [c] "=&r"(c), [t] "=&r"(t), [i] "+&c"(i)                                   \
                 : [r] "r"(r + n), [x] "r"(x + n), [y] "r"(y + n)                             \
                 : "cc", "memory");                                                           \
    return c;                                                                                 \
  }
ARDECK_CARRY_CHAIN(addChainAsm, "adc")
ARDECK_CARRY_CHAIN(subChainAsm, "sbb")
#undef ARDECK_CARRY_CHAIN
#endif

// r = x + y over nx words (nx >= ny >= 1); gives the carry out.
inline Word addLimbsNonEmpty(Word* r, const Word* x, std::size_t nx, const Word* y, std::size_t ny) noexcept {
#if defined(__x86_64__)
  Word c = addChainAsm(r, x, y, ny);
  for (std::size_t i = ny; i < nx; ++i) {
    r[i] = x[i] + c;
    c = r[i] < c;
  }
  return c;
#else
  return carryChain<kernel::addc>(r, x, nx, y, ny);
#endif
}

// r = x + y over nx words (nx >= ny); gives the carry out.
inline Word addLimbs(Word* r, const Word* x, std::size_t nx, const Word* y, std::size_t ny) noexcept {
  if (ny == 0) return carryChain<kernel::addc>(r, x, nx, y, 0);
  return addLimbsNonEmpty(r, x, nx, y, ny);
}

// r = x - y over nx words (nx >= ny); gives the borrow out (1 when y > x).
inline Word subLimbs(Word* r, const Word* x, std::size_t nx, const Word* y, std::size_t ny) noexcept {
#if defined(__x86_64__)
  if (ny == 0) return carryChain<kernel::subb>(r, x, nx, y, 0);
  Word c = subChainAsm(r, x, y, ny);
  for (std::size_t i = ny; i < nx; ++i) {
    Word w = x[i];
    r[i] = w - c;
    c = w < c;
  }
  return c;
#else
  return carryChain<kernel::subb>(r, x, nx, y, ny);
#endif
}

// The words of a magnitude known to hold an array (a large number's): read
// without the empty handle's test.
inline const Word* wordsOf(const WordArray& a) noexcept {
  return reinterpret_cast<const Word*>(a.header()->data());
}
inline std::size_t sizeOf(const WordArray& a) noexcept { return a.header()->size / 8; }

// x + y for normalised x, y of 1 <= ny <= nx <= kInlineLimbs words, built in
// its final size: without a carry the sum's top word is at least x's.  The
// sizes and words come in read, since the allocation's stores might, for all
// the compiler knows, change them.
[[gnu::always_inline]] inline WordArray addSmallMagnitudes(const Word* x, std::size_t nx, const Word* y,
                                                           std::size_t ny) {
  MutableWordArray r = newWordArray(nx + 1);
  Word* p = r.data();
  Word c = addLimbs(p, x, nx, y, ny);
  p[nx] = c;
  // The size set outright (one store), not compared first.
  r.byteArray().shrink((nx + c) * 8);
  return std::move(r).freeze();
}
[[gnu::always_inline]] inline WordArray addSmallMagnitudes(const WordArray& x, const WordArray& y) {
  return addSmallMagnitudes(x.data(), x.size(), y.data(), y.size());
}

// r = a << n: n / 64 zero words, then na words, then the bits shifted out of
// the top when they are not zero (the caller sizes r by them: see
// shiftLeftTop).
[[gnu::always_inline]] inline void shiftLeftLimbs(Word* r, const Word* a, std::size_t na, Word n) noexcept {
  std::size_t k = n / 64;
  unsigned b = static_cast<unsigned>(n % 64);
  kernel::zeroWords(r, k);
  if (b == 0) {
    for (std::size_t i = 0; i < na; ++i) r[k + i] = a[i];
    return;
  }
  const Word top = kernel::lshift(r + k, a, na, b);
  if (top != 0) r[k + na] = top;
}

// The bits that a << n shifts out of a's top word (na >= 1).
inline Word shiftLeftTop(const Word* a, std::size_t na, Word n) noexcept {
  unsigned b = static_cast<unsigned>(n % 64);
  return b == 0 ? 0 : a[na - 1] >> (64 - b);
}

// r = ceil(a / 2^n) over na - (n - 1) / 64 words (n >= 1, n / 64 < na, a
// normalised): the floor's words, then the one for a lost bit carried in
// from the bottom, where it nearly always stops at once; the spare top word
// of a whole-word shift takes its carry out.  Gives the result's normalised
// word count: only its top word can be zero, since the word below holds the
// top bits of a, or the carry went on up.
[[gnu::always_inline]] inline std::size_t shiftRightCeilLimbs(Word* r, const Word* a, std::size_t na, Word n) noexcept {
  const std::size_t k = n / 64, m = na - k;
  const unsigned b = static_cast<unsigned>(n % 64);
  const Word* const s = a + k;
  Word lost = 0;
  for (std::size_t i = 0; i < k; ++i) lost |= a[i];
  std::size_t words;
  if (b == 0) {
    for (std::size_t i = 0; i < m; ++i) r[i] = s[i];
    r[m] = 0;
    words = m + 1;
  } else {
    lost |= kernel::rshift(r, s, m, b);
    words = m;
  }
  // The floor's top word is below 2^(64 - b), or the spare word is 0: the
  // carry stops inside r.
  if (lost != 0)
    for (std::size_t i = 0; ++r[i] == 0; ++i) {
    }
  return words - (r[words - 1] == 0);
}

// r = x * y, all nx + ny words written; r overlaps neither operand.
inline void mulLimbs(Word* r, const Word* x, std::size_t nx, const Word* y, std::size_t ny) noexcept {
  using U = unsigned __int128;
  if (nx == 2 && ny == 2) {
    // x0 y0 + x1 y1 2^128 has no overlapping words; the two cross products
    // go in above them, each in one carry chain of three words, the last of
    // which cannot carry out (the product has four words).
    const U p00 = static_cast<U>(x[0]) * y[0], p01 = static_cast<U>(x[0]) * y[1];
    const U p10 = static_cast<U>(x[1]) * y[0], p11 = static_cast<U>(x[1]) * y[1];
    auto lo = [](U p) { return static_cast<Word>(p); };
    auto hi = [](U p) { return static_cast<Word>(p >> 64); };
    unsigned char c = 0;
    Word r1 = kernel::addc(hi(p00), lo(p01), c);
    Word r2 = kernel::addc(lo(p11), hi(p01), c);
    Word r3 = kernel::addc(hi(p11), 0, c);
    c = 0;
    r[1] = kernel::addc(r1, lo(p10), c);
    r[2] = kernel::addc(r2, hi(p10), c);
    r[3] = kernel::addc(r3, 0, c);
    r[0] = lo(p00);
    return;
  }
  r[nx] = kernel::mul_1(r, x, nx, y[0]);
  for (std::size_t j = 1; j < ny; ++j) r[nx + j] = kernel::addmul_1(r + j, x, nx, y[j]);
}

// x * y for normalised x, y of 1 <= ny <= nx <= kInlineMulLimbs words: the
// product has nx + ny words, or one fewer, so its size is set by one store.
[[gnu::always_inline]] inline WordArray mulSmallMagnitudes(const Word* x, std::size_t nx, const Word* y,
                                                           std::size_t ny) {
  MutableWordArray r = newWordArray(nx + ny);
  Word* p = r.data();
  mulLimbs(p, x, nx, y, ny);
  r.byteArray().shrink((nx + ny - (p[nx + ny - 1] == 0)) * 8);
  return std::move(r).freeze();
}
inline WordArray mulSmallMagnitudes(const WordArray& x, const WordArray& y) {
  if (x.size() >= y.size()) return mulSmallMagnitudes(x.data(), x.size(), y.data(), y.size());
  return mulSmallMagnitudes(y.data(), y.size(), x.data(), x.size());
}

}  // namespace ardeck::detail
