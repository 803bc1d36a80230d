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
  std::memset(r, 0, (na + nb) * 8);
  std::size_t za = 0, zb = 0;
  while (za < na && a[za] == 0) ++za;
  while (zb < nb && b[zb] == 0) ++zb;
  if (za == na || zb == nb) return;
  for (std::size_t j = zb; j < nb; ++j) {
    if (b[j] != 0) r[na + j] = addmul_1(r + j + za, a + za, na - za, b[j]);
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
constexpr std::size_t kKaratsuba = 32;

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
    karatsuba(r, a, b, nb, scratch.get());
    return;
  }
  // Slices of a, nb words each, times b, added into r.
  Word* tmp = scratch.get() + karatsubaScratch(nb);
  karatsuba(r, a, b, nb, scratch.get());
  std::memset(r + 2 * nb, 0, (na - nb) * 8);
  for (std::size_t off = nb; off < na; off += nb) {
    std::size_t nc = std::min(nb, na - off);
    if (nc == nb) karatsuba(tmp, a + off, b, nb, scratch.get());
    else mulWords(tmp, b, nb, a + off, nc);
    Word c = add_n(r + off, r + off, tmp, nc + nb);
    if (c != 0) (void)add_1(r + off + nc + nb, r + off + nc + nb, na + nb - off - nc - nb, c);
  }
}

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
  std::memset(r.data(), 0, k * 8);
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
  std::memcpy(r.data() + ny, x.data() + ny, (x.size() - ny) * 8);
}

void bignat_xor(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  const WordArray& x = a.size() >= b.size() ? a : b;
  const WordArray& y = a.size() >= b.size() ? b : a;
  std::size_t ny = y.size();
  for (std::size_t i = 0; i < ny; ++i) r[i] = x[i] ^ y[i];
  std::memcpy(r.data() + ny, x.data() + ny, (x.size() - ny) * 8);
}

void bignat_and(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) r[i] = a[i] & b[i];
}

void bignat_and_not(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) r[i] = a[i] & ~b[i];
  std::memcpy(r.data() + n, a.data() + n, (a.size() - n) * 8);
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

namespace {

// The 62 bits of x (n words) from bit position `shift` upward; x has no bits
// above shift + 62.
inline Word bitsAt(const Word* x, std::size_t n, std::size_t shift) noexcept {
  std::size_t k = shift / 64;
  unsigned b = static_cast<unsigned>(shift % 64);
  if (k >= n) return 0;
  Word lo = x[k] >> b;
  if (b != 0 && k + 1 < n) lo |= x[k + 1] << (64 - b);
  return lo & ((Word{1} << 62) - 1);
}

// x * p - y * q over n words (y has ny <= n words) into r, which needs n + 1
// words; the caller knows the result is not negative.  Gives its size.
std::size_t combine(Word* r, const Word* x, Word p, const Word* y, std::size_t ny, Word q, std::size_t n) noexcept {
  r[n] = mul_1(r, x, n, p);
  Word borrow = submul_1(r, y, ny, q);
  (void)sub_1(r + ny, r + ny, n + 1 - ny, borrow);
  return normSize(r, n + 1);
}

}  // namespace

void bignat_gcd(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  std::size_t na = a.size(), nb = b.size();
  // u >= v: the pair of Lehmer's algorithm, which runs Euclid's algorithm on
  // the leading 62 bits and applies the collected steps to the whole numbers
  // at once, falling back to one division when the leading bits cannot decide.
  Scratch space(3 * (na + 1) + (na + 1 + nb));
  Word* u = space.get();
  Word* v = u + na + 1;
  Word* t = v + na + 1;
  Word* work = t + na + 1;
  std::memcpy(u, a.data(), na * 8);
  std::memcpy(v, b.data(), nb * 8);
  std::size_t nu = na, nv = nb;
  if (nu == nv && kernel::cmp_n(u, v, nu) < 0) std::swap(u, v);
  while (nv > 1) {
    if (nu == 2) {
      // Two words each: the binary algorithm on 128-bit numbers is quicker.
      u128 g = gcd_22((static_cast<u128>(u[1]) << 64) | u[0], (static_cast<u128>(v[1]) << 64) | v[0]);
      r[0] = static_cast<Word>(g);
      r[1] = static_cast<Word>(g >> 64);
      r.setSize(r[1] != 0 ? 2 : 1);
      return;
    }
    std::size_t bits = 64 * nu - static_cast<std::size_t>(std::countl_zero(u[nu - 1]));
    std::size_t shift = bits > 62 ? bits - 62 : 0;
    Int uh = static_cast<Int>(bitsAt(u, nu, shift)), vh = static_cast<Int>(bitsAt(v, nv, shift));
    Int A = 1, B = 0, C = 0, D = 1;
    for (;;) {
      Int den1 = vh + C, den2 = vh + D, num1 = uh + A, num2 = uh + B;
      if (den1 <= 0 || den2 <= 0 || num1 < 0 || num2 < 0) break;
      Int q = num1 / den1;
      if (q != num2 / den2) break;
      Int T = A - q * C;
      A = C;
      C = T;
      T = B - q * D;
      B = D;
      D = T;
      T = uh - q * vh;
      uh = vh;
      vh = T;
    }
    if (B == 0) {
      // One step of Euclid on the whole numbers.
      std::size_t nr = divrem(nullptr, t, u, nu, v, nv, work);
      std::swap(u, v);
      std::swap(v, t);
      nu = nv;
      nv = nr;
      continue;
    }
    // (u, v) = (A u + B v, C u + D v): the cofactors of each pair have
    // opposite signs (or one is 0), and both results are not negative.
    std::memset(v + nv, 0, (nu - nv) * 8);
    Word* w = work;
    std::size_t nt = B <= 0 ? combine(t, u, static_cast<Word>(A), v, nu, static_cast<Word>(-B), nu)
                            : combine(t, v, static_cast<Word>(B), u, nu, static_cast<Word>(-A), nu);
    std::size_t nw = D <= 0 ? combine(w, u, static_cast<Word>(C), v, nu, static_cast<Word>(-D), nu)
                            : combine(w, v, static_cast<Word>(D), u, nu, static_cast<Word>(-C), nu);
    std::memcpy(u, t, nt * 8);
    std::memcpy(v, w, nw * 8);
    nu = nt;
    nv = nw;
  }
  if (nv == 0) {
    std::memcpy(r.data(), u, nu * 8);
    r.setSize(nu);
    return;
  }
  r[0] = gcd_11(v[0], divrem_1(nullptr, u, nu, v[0]));
  r.setSize(1);
}

Word bignat_gcd_word(const WordArray& a, Word w) {
  if (w == 0) rt::raiseDivZero();
  if (w == 1) return 1;
  if (a.size() == 0) return w;
  return gcd_11(w, divrem_1(nullptr, a.data(), a.size(), w));
}

Word bignat_gcd_word_word(Word x, Word y) noexcept { return gcd_11(x, y); }

double bignat_encode_double(const WordArray& a, Int e) noexcept {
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
  if (ne == 0) {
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
// alternate: S of index k is (-1)^k |S|.  So the word loop below tracks the
// magnitudes only, and T comes from a S + b T = g at the end.
void integer_gcde(const Integer& a, const Integer& b, Integer& g, Integer& x, Integer& y) {
  SignMagnitude sa = integerToBigNatSign(a), sb = integerToBigNatSign(b);
  const WordArray& A = sa.magnitude;
  const WordArray& B = sb.magnitude;
  std::size_t n = std::max(A.size(), B.size());
  // Remainders: prev, cur and the next; cofactor magnitudes likewise, with
  // room for the product of a quotient and a cofactor.
  std::vector<Word> space(3 * n + 3 * (n + 1) + (2 * n + 2) + (n + 1) + (2 * n + 1));
  Word* gp = space.data();
  Word* gc = gp + n;
  Word* gn = gc + n;
  Word* sp = gn + n;
  Word* sc = sp + n + 1;
  Word* sn = sc + n + 1;
  Word* prod = sn + n + 1;
  Word* q = prod + 2 * n + 2;
  Word* work = q + n + 1;
  std::memcpy(gp, A.data(), A.size() * 8);
  std::memcpy(gc, B.data(), B.size() * 8);
  std::size_t ngp = A.size(), ngc = B.size(), nsp = 1, nsc = 0;
  sp[0] = 1;
  std::size_t index = 0;  // of the remainder in gp
  while (ngc != 0) {
    std::size_t nq, ngn;
    if (ngp < ngc || (ngp == ngc && cmp_n(gp, gc, ngp) < 0)) {
      nq = 0;  // the quotient is 0, the remainder gp itself
      std::memcpy(gn, gp, ngp * 8);
      ngn = ngp;
    } else {
      ngn = divrem(q, gn, gp, ngp, gc, ngc, work);
      nq = normSize(q, ngp - ngc + 1);
    }
    // |S next| = |S prev| + q |S cur|.
    std::memcpy(sn, sp, nsp * 8);
    std::size_t nsn = nsp;
    if (nq != 0 && nsc != 0) {
      mulWords(prod, q, nq, sc, nsc);
      std::size_t np = normSize(prod, nq + nsc);
      if (np > nsn) {
        std::memset(sn + nsn, 0, (np - nsn) * 8);
        nsn = np;
      }
      Word c = add_n(sn, sn, prod, np);
      c = add_1(sn + np, sn + np, nsn - np, c);
      if (c != 0) sn[nsn++] = c;
    }
    std::swap(gp, gc);
    std::swap(gc, gn);
    std::swap(sp, sc);
    std::swap(sc, sn);
    ngp = ngc;
    ngc = ngn;
    nsp = nsc;
    nsc = nsn;
    ++index;
  }
  auto fromWords = [](const Word* w, std::size_t k) {
    return withNewWordArray(k, [&](MutableWordArray& m) { std::memcpy(m.data(), w, k * 8); });
  };
  Integer G = integerFromBigNat(fromWords(gp, ngp));
  Integer S = integerFromBigNat(fromWords(sp, nsp));
  if ((index % 2 == 1) != (sa.sign != 0)) S = integerNegate(S);  // sign(a) (-1)^index |S|
  // b y = g - a x, exactly.
  Integer Y = integerQuot(integerSub(G, integerMul(a, S)), b);
  g = std::move(G);
  x = std::move(S);
  y = std::move(Y);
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
