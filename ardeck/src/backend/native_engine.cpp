// The portable engine: every engine operation computed on the word arrays
// themselves, without GMP.  Its results equal the GMP engine's for every
// input the number types pass, except the lowest bits of bignat_encode_double.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"
#include "backend/engine.hpp"
#include "bignat_internal.hpp"
#include "backend/native_division.hpp"
#include "backend/native_gcd.hpp"
#include "backend/native_kernels.hpp"

namespace ardeck::backend::native {

using namespace kernel;

namespace {

// The carry goes into the spare top word n, or the spare word is removed.
inline void topWord(MutableWordArray& r, std::size_t n, Word carry) noexcept {
  if (carry != 0) r[n] = carry;
  else r.setSize(n);
}

// r (na + nb words) = a * b by rows, a zero word of b skipping its row.
void mulBasecase(Word* r, const Word* a, std::size_t na, const Word* b, std::size_t nb) noexcept {
  std::size_t za = 0, zb = 0;
  while (za < na && a[za] == 0) ++za;
  while (zb < nb && b[zb] == 0) ++zb;
  if (za == na || zb == nb) {
    std::memset(r, 0, (na + nb) * 8);
    return;
  }
  // The first row is written rather than added, so only the words below it
  // are cleared; a skipped row clears the one word the rows below leave.
  if (za + zb != 0) std::memset(r, 0, (za + zb) * 8);
  r[na + zb] = mul_1(r + zb + za, a + za, na - za, b[zb]);
  for (std::size_t j = zb + 1; j < nb; ++j) {
    if (b[j] != 0) r[na + j] = addmul_1(r + j + za, a + za, na - za, b[j]);
    else r[na + j] = 0;
  }
}

// r (2n words) = a^2: the products of distinct words once, doubled, then the squares.
void sqrBasecase(Word* r, const Word* a, std::size_t n) noexcept {
  std::memset(r, 0, 2 * n * 8);
  for (std::size_t i = 0; i + 1 < n; ++i) r[n + i] = addmul_1(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  (void)lshift(r, r, 2 * n, 1);
  unsigned char c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    u128 p = static_cast<u128>(a[i]) * a[i];
    r[2 * i] = addc(r[2 * i], static_cast<Word>(p), c);
    r[2 * i + 1] = addc(r[2 * i + 1], static_cast<Word>(p >> 64), c);
  }
}

// From this many words on, products split in halves (Karatsuba).
constexpr std::size_t kKaratsuba = 48;

// Scratch words that karatsuba needs for n-word operands.
constexpr std::size_t karatsubaScratch(std::size_t n) noexcept { return 8 * n + 256; }

// |x - y| over n words into r; gives 1 when x < y.
inline bool absDiff(Word* r, const Word* x, const Word* y, std::size_t n) noexcept {
  if (cmp_n(x, y, n) >= 0) {
    (void)sub_n(r, x, y, n);
    return false;
  }
  (void)sub_n(r, y, x, n);
  return true;
}

// r (2n words) = a * b for n-word operands (b == a squares), by
// a0 b0 + (a0 b0 + a1 b1 - (a1 - a0)(b1 - b0)) B^h + a1 b1 B^2h.
void karatsuba(Word* r, const Word* a, const Word* b, std::size_t n, Word* scratch) noexcept {
  const bool square = a == b;
  if (n < kKaratsuba) {
    if (square) sqrBasecase(r, a, n);
    else mulBasecase(r, a, n, b, n);
    return;
  }
  std::size_t h = n / 2, hi = n - h;  // low and high halves; hi is h or h + 1
  Word* da = scratch;
  Word* db = da + hi;
  Word* zm = db + hi;
  Word* t = zm + 2 * hi;
  Word* next = t + 2 * hi + 1;
  karatsuba(r, a, b, h, next);
  karatsuba(r + 2 * h, a + h, b + h, hi, next);
  // The halves' difference over hi words (the low half padded with a zero).
  auto diff = [&](Word* d, const Word* x) {
    if (hi == h) return absDiff(d, x + h, x, hi);
    if (x[2 * h] != 0 || cmp_n(x + h, x, h) >= 0) {
      Word bw = sub_n(d, x + h, x, h);
      d[h] = x[2 * h] - bw;
      return false;
    }
    (void)sub_n(d, x, x + h, h);
    d[h] = 0;
    return true;
  };
  bool negA = diff(da, a);
  bool negB = square ? negA : diff(db, b);
  karatsuba(zm, da, square ? da : db, hi, next);
  // t = a0 b0 + a1 b1 over 2 hi + 1 words, then the middle term
  // t - (a1 - a0)(b1 - b0), which is a0 b1 + a1 b0 and never negative.
  std::memcpy(t, r + 2 * h, 2 * hi * 8);
  t[2 * hi] = 0;
  (void)add_1(t + 2 * h, t + 2 * h, 2 * (hi - h) + 1, add_n(t, t, r, 2 * h));
  if (negA == negB) t[2 * hi] -= sub_n(t, t, zm, 2 * hi);
  else t[2 * hi] += add_n(t, t, zm, 2 * hi);
  Word c = add_n(r + h, r + h, t, 2 * hi + 1);
  (void)add_1(r + h + 2 * hi + 1, r + h + 2 * hi + 1, h - 1, c);
}

// From this many words on, balanced products split in thirds (Toom-3).
constexpr std::size_t kToom3 = 120;

void mulBalanced(Word* r, const Word* a, const Word* b, std::size_t n, Word* scratch) noexcept;

// Two's complement values of L words: negation, halving and exact division by 3.
inline void negate(Word* x, std::size_t L) noexcept {
  for (std::size_t i = 0; i < L; ++i) x[i] = ~x[i];
  (void)add_1(x, x, L, 1);
}

inline void halve(Word* x, std::size_t L) noexcept {
  Word sign = x[L - 1] & (Word{1} << 63);
  (void)rshift(x, x, L, 1);
  x[L - 1] |= sign;
}

// x = x / 3 for an x that 3 divides: each quotient word from the word less
// the borrow, times the inverse of 3 modulo 2^64.
inline void divideBy3(Word* x, std::size_t L) noexcept {
  constexpr Word kInverse3 = 0xAAAAAAAAAAAAAAABull;
  Word c = 0;
  for (std::size_t i = 0; i < L; ++i) {
    Word xi = x[i];
    Word t = xi - c;
    Word borrow = xi < c;
    Word q = t * kInverse3;
    x[i] = q;
    c = static_cast<Word>((static_cast<u128>(q) * 3) >> 64) + borrow;
  }
}

// r (2n words) = a * b for n-word operands (b == a squares), from the
// products of the thirds' polynomials at 0, 1, -1, -2 and infinity.
void toom3(Word* r, const Word* a, const Word* b, std::size_t n) noexcept {
  const bool square = a == b;
  const std::size_t k = (n + 2) / 3, n2 = n - 2 * k;  // a = a0 + a1 B^k + a2 B^2k
  const std::size_t e = k + 1;                         // an evaluation's words
  const std::size_t L = 2 * k + 3;                     // an interpolation value's words
  Scratch space(4 * e + 3 * L + karatsubaScratch(e) + 2 * e);
  Word* a1v = space.get();  // a(1), then b(1)
  Word* am1 = a1v + 2 * e;  // |a(-1)|, |b(-1)|
  Word* p1 = am1 + 2 * e;
  Word* pm1 = p1 + L;
  Word* pm2 = pm1 + L;
  Word* next = pm2 + L;
  // The evaluations of x at 1, -1 (magnitude and sign) and -2.
  auto evaluate = [&](const Word* x, Word* at1, Word* atm1, Word* atm2) {
    // s = x0 + x2 over e words.
    Word* s = atm2;
    std::memcpy(s, x, k * 8);
    s[k] = 0;
    (void)add_1(s + n2, s + n2, e - n2, add_n(s, s, x + 2 * k, n2));
    std::memcpy(at1, s, e * 8);
    (void)add_1(at1 + k, at1 + k, 1, add_n(at1, at1, x + k, k));
    bool neg1;
    if (s[k] != 0 || cmp_n(s, x + k, k) >= 0) {
      Word bw = sub_n(atm1, s, x + k, k);
      atm1[k] = s[k] - bw;
      neg1 = false;
    } else {
      (void)sub_n(atm1, x + k, s, k);
      atm1[k] = 0;
      neg1 = true;
    }
    return neg1;
  };
  // x(-2) = x0 - 2 x1 + 4 x2 = 2 (x(-1) + x2) - x0 with signs, computed as
  // u = x0 + 4 x2 and w = 2 x1, magnitude |u - w|.
  auto evaluateM2 = [&](const Word* x, Word* out) {
    Scratch uw(2 * e);
    Word* u = uw.get();
    Word* w = u + e;
    std::memcpy(u, x, k * 8);
    u[k] = 0;
    Word* four = w;  // 4 x2 over n2 + 1 words, briefly in w
    four[n2] = lshift(four, x + 2 * k, n2, 2);
    (void)add_1(u + n2 + 1, u + n2 + 1, e - n2 - 1, add_n(u, u, four, n2 + 1));
    w[k] = lshift(w, x + k, k, 1);
    return absDiff(out, u, w, e);
  };
  // Evaluations of a into a1v, am1 and the spare tail of next; of b the same.
  Word* am2 = next;
  Word* bm2 = next + e;
  Word* sub = next + 2 * e;
  bool negA1 = evaluate(a, a1v, am1, sub);
  bool negA2 = evaluateM2(a, am2);
  bool negB1 = negA1, negB2 = negA2;
  const Word* b1v = a1v;
  const Word* bm1 = am1;
  const Word* bm2v = am2;
  if (!square) {
    negB1 = evaluate(b, a1v + e, am1 + e, sub);
    negB2 = evaluateM2(b, bm2);
    b1v = a1v + e;
    bm1 = am1 + e;
    bm2v = bm2;
  }
  // The three middle products, each over L words, negative ones negated.
  auto product = [&](Word* p, const Word* x, const Word* y, bool negative) {
    mulBalanced(p, x, y, e, sub);
    p[2 * e] = 0;
    if (negative) negate(p, L);
  };
  product(p1, a1v, b1v, false);
  product(pm1, am1, bm1, negA1 != negB1);
  product(pm2, am2, bm2v, negA2 != negB2);
  // The outer products straight into r: a0 b0 at 0, a2 b2 at 4k.
  mulBalanced(r, a, b, k, sub);
  if (n2 > 0) mulBalanced(r + 4 * k, a + 2 * k, b + 2 * k, n2, sub);
  // Interpolation, in two's complement over L words:
  //   r3 = (p(-2) - p(1)) / 3, r1 = (p(1) - p(-1)) / 2, r2 = p(-1) - p(0),
  //   r3 = (r2 - r3) / 2 + 2 p(inf), r2 = r2 + r1 - p(inf), r1 = r1 - r3.
  Word* r0 = sub;  // p(0) and p(inf) widened to L words
  Word* r4 = sub + L;
  std::memset(r0, 0, L * 8);
  std::memcpy(r0, r, 2 * k * 8);
  std::memset(r4, 0, L * 8);
  std::memcpy(r4, r + 4 * k, 2 * n2 * 8);
  Word* r3 = pm2;
  (void)sub_n(r3, pm2, p1, L);
  divideBy3(r3, L);
  Word* r1 = p1;
  (void)sub_n(r1, p1, pm1, L);
  halve(r1, L);
  Word* r2 = pm1;
  (void)sub_n(r2, pm1, r0, L);
  (void)sub_n(r3, r2, r3, L);
  halve(r3, L);
  (void)add_n(r3, r3, r4, L);
  (void)add_n(r3, r3, r4, L);
  (void)add_n(r2, r2, r1, L);
  (void)sub_n(r2, r2, r4, L);
  (void)sub_n(r1, r1, r3, L);
  // r = r0 + r1 B^k + r2 B^2k + r3 B^3k + r4 B^4k: the coefficients are
  // products' sums, not negative, and the whole fits in 2n words.
  std::memset(r + 2 * k, 0, 2 * k * 8);
  auto addAt = [&](const Word* x, std::size_t off) {
    std::size_t len = std::min(L, 2 * n - off);
    Word c = add_n(r + off, r + off, x, len);
    (void)add_1(r + off + len, r + off + len, 2 * n - off - len, c);
  };
  addAt(r1, k);
  addAt(r2, 2 * k);
  addAt(r3, 3 * k);
}

void mulBalanced(Word* r, const Word* a, const Word* b, std::size_t n, Word* scratch) noexcept {
  if (n >= kToom3) toom3(r, a, b, n);
  else karatsuba(r, a, b, n, scratch);
}

}  // namespace

void mulWords(Word* r, const Word* a, std::size_t na, const Word* b, std::size_t nb) noexcept {
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  if (nb < kKaratsuba) {
    if (a == b && na == nb) sqrBasecase(r, a, na);
    else mulBasecase(r, a, na, b, nb);
    return;
  }
  Scratch scratch(karatsubaScratch(nb) + 2 * nb);
  if (na == nb) {
    mulBalanced(r, a, b, nb, scratch.get());
    return;
  }
  // Slices of a, nb words each, times b, added into r.
  Word* tmp = scratch.get() + karatsubaScratch(nb);
  mulBalanced(r, a, b, nb, scratch.get());
  std::memset(r + 2 * nb, 0, (na - nb) * 8);
  for (std::size_t off = nb; off < na; off += nb) {
    std::size_t nc = std::min(nb, na - off);
    if (nc == nb) mulBalanced(tmp, a + off, b, nb, scratch.get());
    else mulWords(tmp, b, nb, a + off, nc);
    Word c = add_n(r + off, r + off, tmp, nc + nb);
    if (c != 0) (void)add_1(r + off + nc + nb, r + off + nc + nb, na + nb - off - nc - nb, c);
  }
}

namespace {

// x * y mod m for words x, y below m, through the reciprocal of m << s.
struct WordModulus {
  Word m;
  unsigned s;
  Recip r;
  explicit WordModulus(Word mod) noexcept
      : m(mod), s(static_cast<unsigned>(std::countl_zero(mod))), r(Recip::of(mod << s)) {}
  Word mulmod(Word x, Word y) const noexcept {
    u128 p = static_cast<u128>(x) * y;
    Word hi = static_cast<Word>(p >> 64), lo = static_cast<Word>(p);
    if (s != 0) {
      hi = (hi << s) | (lo >> (64 - s));
      lo <<= s;
    }
    Word q, rem;
    udivrem(q, rem, hi, lo, r);
    return rem >> s;
  }
};

// b^e mod m for a word modulus, the base already reduced; e has ne words, the
// top one non-zero (ne >= 1).  Square and multiply from the exponent's top bit.
Word powWord(Word b, const Word* e, std::size_t ne, const WordModulus& mod) noexcept {
  Word r = 1 % mod.m;
  for (std::size_t i = ne; i-- > 0;) {
    Word w = e[i];
    int bits = 64;
    if (i == ne - 1) {
      bits = 64 - std::countl_zero(w);
      w <<= 64 - bits;
    }
    for (int k = 0; k < bits; ++k) {
      r = mod.mulmod(r, r);
      if (w >> 63) r = mod.mulmod(r, b);
      w <<= 1;
    }
  }
  return r;
}

}  // namespace

Int bignat_compare(const Word* a, const Word* b, std::size_t n) noexcept { return cmp_n(a, b, n); }

void bignat_add(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  const WordArray& x = a.size() >= b.size() ? a : b;
  const WordArray& y = a.size() >= b.size() ? b : a;
  std::size_t nx = x.size(), ny = y.size();
  Word c = add_n(r.data(), x.data(), y.data(), ny);
  c = add_1(r.data() + ny, x.data() + ny, nx - ny, c);
  topWord(r, nx, c);
}

void bignat_add_word(MutableWordArray& r, const WordArray& a, Word w) noexcept { mwaInitArrayPlusWord(r, a, w); }

Int bignat_sub(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  std::size_t na = a.size(), nb = b.size();
  Word c = sub_n(r.data(), a.data(), b.data(), nb);
  c = sub_1(r.data() + nb, a.data() + nb, na - nb, c);
  return c == 0;
}

Int bignat_sub_word(MutableWordArray& r, const WordArray& a, Word w) noexcept {
  return sub_1(r.data(), a.data(), a.size(), w) == 0;
}

void bignat_mul(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  // The same array twice is a square.
  mulWords(r.data(), a.data(), a.size(), a.sameArray(b) ? a.data() : b.data(), b.size());
}

void bignat_mul_word(MutableWordArray& r, const WordArray& a, Word w) noexcept {
  topWord(r, a.size(), mul_1(r.data(), a.data(), a.size(), w));
}

void bignat_mul_mul(MutableWordArray& dest, const WordArray& a, Word w, std::size_t j, std::size_t za,
                    Word carry) noexcept {
  std::size_t na = a.size();
  mwaAddInplaceWord(dest, j + za, carry);
  if (za < na) mwaAddInplaceWord(dest, na + j, addmul_1(dest.data() + j + za, a.data() + za, na - za, w));
}

Word bignat_popcount(const WordArray& a) noexcept {
  Word n = 0;
  for (Word w : a) n += static_cast<Word>(std::popcount(w));
  return n;
}

void bignat_shiftl(MutableWordArray& r, const WordArray& a, Word n) noexcept {
  std::size_t k = n / 64, na = a.size();
  unsigned b = static_cast<unsigned>(n % 64);
  if (k != 0) std::memset(r.data(), 0, k * 8);
  if (b == 0) {
    std::memcpy(r.data() + k, a.data(), na * 8);
    return;
  }
  Word out = na == 0 ? 0 : lshift(r.data() + k, a.data(), na, b);
  mwaWriteOrShrink(r, out, na + k);
}

void bignat_shiftr(MutableWordArray& r, const WordArray& a, Word n) noexcept {
  std::size_t k = n / 64, na = a.size();
  unsigned b = static_cast<unsigned>(n % 64);
  if (b == 0) std::memcpy(r.data(), a.data() + k, (na - k) * 8);
  else (void)rshift(r.data(), a.data() + k, na - k, b);
}

void bignat_shiftr_neg(MutableWordArray& r, const WordArray& a, Word n) noexcept {
  std::size_t k = n / 64, na = a.size();
  unsigned b = static_cast<unsigned>(n % 64);
  r[r.size() - 1] = 0;
  bool lost;
  if (b == 0) {
    std::memcpy(r.data(), a.data() + k, (na - k) * 8);
    lost = false;
  } else {
    lost = rshift(r.data(), a.data() + k, na - k, b) != 0;
  }
  for (std::size_t i = 0; i < k && !lost; ++i) lost = a[i] != 0;
  if (lost) mwaAddInplaceWord(r, 0, 1);
}

void bignat_or(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  const WordArray& x = a.size() >= b.size() ? a : b;
  const WordArray& y = a.size() >= b.size() ? b : a;
  std::size_t ny = y.size();
  for (std::size_t i = 0; i < ny; ++i) r[i] = x[i] | y[i];
  if (ny < x.size()) std::memcpy(r.data() + ny, x.data() + ny, (x.size() - ny) * 8);
}

void bignat_xor(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  const WordArray& x = a.size() >= b.size() ? a : b;
  const WordArray& y = a.size() >= b.size() ? b : a;
  std::size_t ny = y.size();
  for (std::size_t i = 0; i < ny; ++i) r[i] = x[i] ^ y[i];
  if (ny < x.size()) std::memcpy(r.data() + ny, x.data() + ny, (x.size() - ny) * 8);
}

void bignat_and(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) r[i] = a[i] & b[i];
}

void bignat_and_not(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) r[i] = a[i] & ~b[i];
  if (n < a.size()) std::memcpy(r.data() + n, a.data() + n, (a.size() - n) * 8);
}

void bignat_quotrem_normalized(MutableWordArray& q, MutableWordArray& A, const WordArray& B) noexcept {
  std::size_t n = B.size(), nA = A.size();
  std::size_t m = nA - n;
  if (m < q.size()) {
    if (mwaTrimCompare(m, A, B) == Ordering::LT) {
      q[m] = 0;
    } else {
      q[m] = 1;
      (void)sub_n(A.data() + m, A.data() + m, B.data(), n);
    }
  }
  div_qr_norm(q.data(), A.data(), nA, B.data(), n);
}

void bignat_quotrem(MutableWordArray& q, MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  std::size_t na = a.size(), nb = b.size();
  Scratch work(na + 1 + nb);
  r.setSize(divrem(q.data(), r.data(), a.data(), na, b.data(), nb, work.get()));
}

void bignat_quot(MutableWordArray& q, const WordArray& a, const WordArray& b) noexcept {
  std::size_t na = a.size(), nb = b.size();
  Scratch work(na + 1 + nb);
  (void)divrem(q.data(), nullptr, a.data(), na, b.data(), nb, work.get());
}

void bignat_rem(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  std::size_t na = a.size(), nb = b.size();
  Scratch work(na + 1 + nb);
  r.setSize(divrem(nullptr, r.data(), a.data(), na, b.data(), nb, work.get()));
}

Word bignat_quotrem_word(MutableWordArray& q, const WordArray& a, Word w) noexcept {
  return divrem_1(q.data(), a.data(), a.size(), w);
}

void bignat_quot_word(MutableWordArray& q, const WordArray& a, Word w) noexcept {
  (void)divrem_1(q.data(), a.data(), a.size(), w);
}

Word bignat_rem_word(const WordArray& a, Word w) noexcept { return divrem_1(nullptr, a.data(), a.size(), w); }

void EuclidWords::addProduct(std::size_t nq) noexcept {
  std::size_t n = std::max(nsu_, nq + nsv_);
  std::memset(su_ + nsu_, 0, (n + 1 - nsu_) * 8);
  if (nq == 1) {
    Word c = addmul_1(su_, sv_, nsv_, q_[0]);
    (void)add_1(su_ + nsv_, su_ + nsv_, n + 1 - nsv_, c);
  } else {
    mulWords(prod_, q_, nq, sv_, nsv_);
    Word c = add_n(su_, su_, prod_, nq + nsv_);
    (void)add_1(su_ + nq + nsv_, su_ + nq + nsv_, n + 1 - nq - nsv_, c);
  }
  nsu_ = normSize(su_, n + 1);
}

void bignat_gcd(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  if (a.size() == 2 && b.size() == 2) {
    // The binary steps on word pairs that Euclid's run would reach at once,
    // without its scratch copies of the operands.
    u128 g = gcd_22((static_cast<u128>(a[1]) << 64) | a[0], (static_cast<u128>(b[1]) << 64) | b[0]);
    r[0] = static_cast<Word>(g);
    r[1] = static_cast<Word>(g >> 64);
    r.setSize(r[1] != 0 ? 2 : 1);
    return;
  }
  EuclidWords e(a.data(), a.size(), b.data(), b.size(), false);
  e.run();
  std::memcpy(r.data(), e.u(), e.nu() * 8);
  r.setSize(e.nu());
}

Word bignat_gcd_word(const WordArray& a, Word w) {
  if (w == 0) rt::raiseDivZero();
  if (w == 1) return 1;
  if (a.size() == 0) return w;
  return gcd_11(w, divrem_1(nullptr, a.data(), a.size(), w));
}

Word bignat_gcd_word_word(Word x, Word y) noexcept { return gcd_11(x, y); }

double bignat_encode_double(const WordArray& a, Int e) noexcept {
  std::size_t na = a.size();
  if (e >= -960 && na <= 15 && e <= 960 - 64 * static_cast<Int>(na)) {
    // Every term is then a normal, finite Double: the encoding of a word is
    // its conversion times a power of two, exactly, as the encoder's own.
    double scale = std::bit_cast<double>(static_cast<Word>(e + 1023) << 52);
    double sum = 0.0;
    for (std::size_t i = 0; i < na; ++i) {
      sum = static_cast<double>(a[i]) * scale + sum;
      scale *= 0x1p64;
    }
    return sum;
  }
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The exponent saturates instead of wrapping; the encoder clamps it anyway.
    Int ei;
    if (__builtin_add_overflow(e, static_cast<Int>(64 * i), &ei)) ei = INT64_MAX;
    sum = rt::encodeDoubleFromWord(a[i], ei) + sum;
  }
  return sum;
}

Word bignat_powmod_word(const WordArray& b, const WordArray& e, Word m) noexcept {
  // Every residue modulo 1 is 0, b^0 included, as on the GMP engine.
  if (m == 1) return 0;
  std::size_t ne = normSize(e.data(), e.size());
  if (ne == 0) return 1;
  WordModulus mod(m);
  return powWord(divrem_1(nullptr, b.data(), b.size(), m), e.data(), ne, mod);
}

Word bignat_powmod_words(Word b, Word e, Word m) noexcept {
  // 1 is no residue modulo 1: b^0 mod 1 is 0, as on the GMP engine.
  if (e == 0) return m == 1 ? 0 : 1;
  WordModulus mod(m);
  return powWord(b % m, &e, 1, mod);
}

void bignat_powmod(MutableWordArray& r, const WordArray& b, const WordArray& e, const WordArray& m) noexcept {
  std::size_t ne = normSize(e.data(), e.size());
  std::size_t nm = m.size(), nb = b.size();
  if (ne == 0 && !(nm == 1 && m[0] == 1)) {
    r[0] = 1;
    r.setSize(1);
    return;
  }
  if (nm == 1) {
    Word w = bignat_powmod_word(b, e, m[0]);
    r[0] = w;
    r.setSize(w != 0 ? 1 : 0);
    return;
  }
  // base and acc: nm words each; prod: a product of 2 nm words; the division
  // scratch divides up to max(nb, 2 nm) words by the nm words of m.
  std::size_t nw = std::max(nb, 2 * nm);
  Scratch space(2 * nm + 2 * nm + (nw + 1 + nm));
  Word* base = space.get();
  Word* acc = base + nm;
  Word* prod = acc + nm;
  Word* work = prod + 2 * nm;
  auto reduce = [&](Word* dst, const Word* src, std::size_t n) {
    n = normSize(src, n);
    if (n < nm) {
      std::memcpy(dst, src, n * 8);
      std::memset(dst + n, 0, (nm - n) * 8);
      return;
    }
    std::size_t k = divrem(nullptr, dst, src, n, m.data(), nm, work);
    std::memset(dst + k, 0, (nm - k) * 8);
  };
  reduce(base, b.data(), nb);
  std::memcpy(acc, base, nm * 8);
  for (std::size_t i = ne; i-- > 0;) {
    Word w = e[i];
    int bits = 64;
    if (i == ne - 1) {
      bits = 63 - std::countl_zero(w);  // the top bit is acc's starting value
      if (bits == 0) continue;
      w <<= 64 - bits;
    }
    for (int k = 0; k < bits; ++k) {
      std::size_t na = std::max<std::size_t>(normSize(acc, nm), 1);
      mulWords(prod, acc, na, acc, na);
      reduce(acc, prod, 2 * na);
      if (w >> 63) {
        na = std::max<std::size_t>(normSize(acc, nm), 1);
        std::size_t nbase = std::max<std::size_t>(normSize(base, nm), 1);
        mulWords(prod, acc, na, base, nbase);
        reduce(acc, prod, na + nbase);
      }
      w <<= 1;
    }
  }
  std::size_t n = normSize(acc, nm);
  std::memcpy(r.data(), acc, n * 8);
  r.setSize(n);
}

// ---- The integer-level operations, on the number types ----

// The extended Euclidean algorithm on (a, 1, 0) and (b, 0, 1) with truncated
// quotients keeps the remainders' magnitudes those of Euclid's algorithm on
// |a| and |b|, the remainders of even index with a's sign and of odd index
// with b's.  Its cofactors are then sign(a) S and sign(b) T, where S and T are
// the cofactors of the unsigned algorithm on the magnitudes, whose signs
// alternate: S of index k is (-1)^k |S|.  So the word loop tracks the
// magnitude of S only, and T comes from a S + b T = g at the end.
void integer_gcde(const Integer& a, const Integer& b, Integer& g, Integer& x, Integer& y) {
  SignMagnitude sa = integerToBigNatSign(a), sb = integerToBigNatSign(b);
  const WordArray& A = sa.magnitude;
  const WordArray& B = sb.magnitude;
  // Euclid's algorithm wants the longer first; with b first, S is T's place.
  bool swapped = A.size() < B.size();
  const WordArray& F = swapped ? B : A;  // the first operand's magnitude
  const WordArray& Sec = swapped ? A : B;
  EuclidWords e(F.data(), F.size(), Sec.data(), Sec.size(), true);
  e.run();
  auto fromWords = [](const Word* w, std::size_t k) {
    return withNewWordArray(k, [&](MutableWordArray& m) { std::memcpy(m.data(), w, k * 8); });
  };
  bool firstNegative = swapped ? sb.sign != 0 : sa.sign != 0;
  bool secondNegative = swapped ? sa.sign != 0 : sb.sign != 0;
  // S = sign(first) (-1)^index |S|, so first * S has the sign (-1)^index.
  bool odd = e.index() % 2 == 1;
  bool sNegative = odd != firstNegative;
  // second * T = g - first * S exactly; N = |g - first * S|, from P = |first * S|.
  std::size_t ns = e.ns(), ng = e.nu(), nf = F.size();
  std::size_t np = ns == 0 ? 0 : nf + ns;
  std::size_t nn = std::max(np, ng) + 1;
  Scratch space(np + nn + (nn + 1 + Sec.size()));
  Word* P = space.get();
  Word* N = P + np;
  Word* work = N + nn;
  if (np != 0) mulWords(P, F.data(), nf, e.s(), ns);
  np = normSize(P, np);
  std::memset(N, 0, nn * 8);
  // P and g over nn words, the shorter padded with zeros.
  auto combineInto = [&](const Word* x, std::size_t nx, const Word* y, std::size_t ny, bool add) {
    std::memcpy(N, x, nx * 8);
    Word c = add ? add_n(N, N, y, ny) : sub_n(N, N, y, ny);
    (void)(add ? add_1(N + ny, N + ny, nn - ny, c) : sub_1(N + ny, N + ny, nn - ny, c));
  };
  bool nNegative = !odd && (np > ng || (np == ng && cmp_n(P, e.u(), np) > 0));
  if (odd) combineInto(P, np, e.u(), ng, true);  // g + P
  else if (nNegative) combineInto(P, np, e.u(), ng, false);
  else combineInto(e.u(), ng, P, np, false);
  std::size_t nN = normSize(N, nn);
  WordArray tMag;
  if (nN >= Sec.size()) {
    tMag = withNewWordArray(nN - Sec.size() + 1, [&](MutableWordArray& m) {
      (void)divrem(m.data(), nullptr, N, nN, Sec.data(), Sec.size(), work);
      mwaTrimZeroes(m);
    });
  }
  Integer G = integerFromBigNat(fromWords(e.u(), ng));
  Integer S = integerFromBigNatSign(sNegative, fromWords(e.s(), ns));
  Integer T = integerFromBigNatSign(nNegative != secondNegative, tMag);
  g = std::move(G);
  x = swapped ? std::move(T) : std::move(S);
  y = swapped ? std::move(S) : std::move(T);
}

std::optional<Natural> integer_recip_mod(const Integer& x, const Natural& m) {
  Integer M = integerFromNatural(m);
  Integer g, s, t;
  integer_gcde(x, M, g, s, t);
  if (!(g.isSmall() && g.smallValue() == 1)) return std::nullopt;
  return integerToNatural(integerMod(s, M));
}

Natural integer_powmod(const Integer& b, const Natural& e, const Natural& m) {
  if (naturalIsZero(e)) return naturalOne();
  SignMagnitude sb = integerToBigNatSign(b);
  WordArray ew = naturalToBigNat(e);
  if (m.isSmall()) {
    Word mw = m.word();
    Word res = divrem_1(nullptr, sb.magnitude.data(), sb.magnitude.size(), mw);
    if (sb.sign != 0 && res != 0) res = mw - res;
    return Natural::NS(powWord(res, ew.data(), ew.size(), WordModulus(mw)));
  }
  const WordArray& mw = m.bigNat();
  WordArray base = sb.magnitude;
  if (sb.sign != 0) {
    // The residue of a negative base: m - (|b| mod m), or 0.
    MutableWordArray res = newWordArray(mw.size());
    std::size_t nres;
    {
      Scratch work(std::max(base.size(), mw.size()) + 1 + mw.size());
      if (detail::compareMagnitudes(base, mw) < 0) {
        std::memcpy(res.data(), base.data(), base.size() * 8);
        nres = base.size();
      } else {
        nres = divrem(nullptr, res.data(), base.data(), base.size(), mw.data(), mw.size(), work.get());
      }
    }
    std::memset(res.data() + nres, 0, (mw.size() - nres) * 8);
    if (nres != 0) (void)sub_n(res.data(), mw.data(), res.data(), mw.size());
    mwaTrimZeroes(res);
    base = std::move(res).freeze();
  }
  MutableWordArray r = newWordArray(mw.size());
  bignat_powmod(r, base, ew, mw);
  mwaTrimZeroes(r);
  return naturalFromBigNat(std::move(r).freeze());
}

const char* backendName() noexcept { return "native"; }

}  // namespace ardeck::backend::native
