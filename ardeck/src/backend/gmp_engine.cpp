// The GMP engine: each operation maps onto GMP's natural-number layer or onto
// one of the pellow_ wrappers.
#include <gmp.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "ardeck/gmp_wrappers.h"
#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"
#include "backend/engine.hpp"
#include "backend/gmp_bindings.hpp"
#include "backend/montgomery.hpp"
#include "backend/native_kernels.hpp"
#include "small_limbs.hpp"

namespace ardeck::backend::gmp {

namespace {
inline mp_limb_t* limbs(MutableWordArray& r) noexcept { return reinterpret_cast<mp_limb_t*>(r.data()); }
inline const mp_limb_t* limbs(const WordArray& a) noexcept { return reinterpret_cast<const mp_limb_t*>(a.data()); }
inline mp_size_t sz(const WordArray& a) noexcept { return static_cast<mp_size_t>(a.size()); }

// The words of a number's magnitude: a large value's own array, read in place
// (a copy would take and drop a reference, two atomic updates, per operand),
// or a small value's word made into `scratch`.
inline const WordArray& magnitudeOf(const Integer& x, WordArray& scratch) {
  if (!x.isSmall()) return x.magnitude();
  scratch = bigNatFromWord(wordFromAbsInt(x.smallValue()));
  return scratch;
}
inline const WordArray& magnitudeOf(const Natural& x, WordArray& scratch) {
  if (!x.isSmall()) return x.bigNat();
  scratch = bigNatFromWord(x.word());
  return scratch;
}

// b^e mod m for an odd one-word modulus m and e of ne words whose top word
// is nonzero, b of bn words and negative if so flagged: Montgomery products
// in registers, which run ahead of mpz_powm's general loops and spare its
// allocations.
Word powModOddWord(const Word* b, std::size_t bn, bool negative, const Word* e, std::size_t ne, Word m) noexcept {
  Word bm = mpn_mod_1(reinterpret_cast<const mp_limb_t*>(b), static_cast<mp_size_t>(bn), m);
  if (negative) bm = m - bm;  // m itself when b is a multiple of m: reduced below
  const Word shifted[2] = {0, bm};  // b * 2^64, its residue the base in Montgomery form
  const Word xr = mpn_mod_1(reinterpret_cast<const mp_limb_t*>(shifted), 2, m);
  return montgomery::powModOdd(montgomery::OneWord(m), xr, e, ne);
}

#if defined(ARDECK_MONTGOMERY_ASM)
// b^e mod m into r[0, N) for an odd modulus m of N words, in the Montgomery
// form of Field, as powModOddWord.  b R mod m is taken from the top down, at
// most 16 of its words at a time below the residue so far, so that the
// quotients fit on the stack.
template <class Field, std::size_t N>
void powModOddWords(Word* r, const Word* b, std::size_t bn, bool negative, const Word* e, std::size_t ne,
                    const Word* m) noexcept {
  constexpr std::size_t kChunk = 16;
  const auto* mp = reinterpret_cast<const mp_limb_t*>(m);
  mp_limb_t num[kChunk + N], quot[kChunk + 1];
  typename Field::Value x{};  // the residue so far
  auto* xp = reinterpret_cast<mp_limb_t*>(x.w);
  auto word = [&](std::size_t j) -> Word { return j < N ? 0 : b[j - N]; };  // of b R
  for (std::size_t i = bn + N; i > 0;) {
    const std::size_t k = std::min(kChunk, i);
    for (std::size_t t = 0; t < k; ++t) num[t] = word(i - k + t);
    std::memcpy(num + k, x.w, N * sizeof(Word));
    mpn_tdiv_qr(quot, xp, 0, num, static_cast<mp_size_t>(k + N), mp, N);
    i -= k;
  }
  // m - 0 is m: a residue of 0 all the same, as the kernels' values need
  // only be below R.
  if (negative) mpn_sub_n(xp, mp, xp, N);
  const auto p = montgomery::powModOdd(Field(m), x, e, ne);
  std::memcpy(r, p.w, N * sizeof(Word));
}
#endif

// The size of e without its zero top words.
inline std::size_t exponentSize(const Word* e, std::size_t ne) noexcept {
  while (ne > 0 && e[ne - 1] == 0) --ne;
  return ne;
}

// Whether a modulus of mn words, and an exponent of ne words, go to
// powModOddWord: one odd word, and an exponent not 0 (GMP's rules for b^0
// stay with GMP).
inline bool oddWordModulus(const Word* m, std::size_t mn, std::size_t ne) noexcept {
  return mn == 1 && (m[0] & 1) != 0 && ne != 0;
}

// r = b^e mod m, b's words negative when bnSigned is (|bnSigned| of them):
// an odd modulus of one, two or four words (four where the processor has
// mulx and adx) in Montgomery form, every other by GMP.
void powModInto(MutableWordArray& r, const WordArray& b, Int bnSigned, const WordArray& e, const WordArray& m) noexcept {
  const std::size_t ne = exponentSize(e.data(), e.size()), mn = m.size();
  const auto bn = static_cast<std::size_t>(bnSigned < 0 ? -bnSigned : bnSigned);
  const bool negative = bnSigned < 0;
  // The kernels' sizes, odd, and an exponent not 0: GMP's rules for b^0 stay
  // with GMP.
  if (ne != 0 && (mn == 1 || mn == 2 || mn == 4) && (m[0] & 1) != 0) {
    if (mn == 1) {
      r[0] = powModOddWord(b.data(), bn, negative, e.data(), ne, m[0]);
      r.setSize(r[0] != 0 ? 1 : 0);
      return;
    }
#if defined(ARDECK_MONTGOMERY_ASM)
    if (mn == 2 || montgomery::hasMulxAdx()) {
      if (mn == 2) powModOddWords<montgomery::TwoWords, 2>(r.data(), b.data(), bn, negative, e.data(), ne, m.data());
      else powModOddWords<montgomery::FourWords, 4>(r.data(), b.data(), bn, negative, e.data(), ne, m.data());
      std::size_t n = mn;
      while (n > 0 && r[n - 1] == 0) --n;
      r.setSize(n);
      return;
    }
#endif
  }
  int64_t rn = pellow_powm(r.data(), b.data(), bnSigned, e.data(), sz(e), m.data(), sz(m));
  r.setSize(static_cast<std::size_t>(rn));
}

// The carry goes into the spare top word, or the spare word is dropped.
inline void topWord(MutableWordArray& r, std::size_t n, mp_limb_t carry) noexcept {
  if (carry != 0) r[n] = carry;
  else r.setSize(n);
}
}  // namespace

Int bignat_compare(const Word* a, const Word* b, std::size_t n) noexcept {
  if (n == 0) return 0;
  return gmp::c_mpn_cmp(a, b, static_cast<mp_size_t>(n));
}

void bignat_add(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  // Sizes and words read once: the kernels' own size dispatch (and the
  // copying of gmp.h's general form) is what is left of the fixed cost.
  std::size_t nx = a.size(), ny = b.size();
  const Word* x = a.data();
  const Word* y = b.data();
  if (nx < ny) {
    std::swap(nx, ny);
    std::swap(x, y);
  }
  Word* rp = r.data();
  if (ny == 0) {
    std::memcpy(rp, x, nx * 8);
    r.setSize(nx);
    return;
  }
  if (nx <= detail::kInlineLimbs) {
    topWord(r, nx, detail::addLimbs(rp, x, nx, y, ny));
    return;
  }
  mp_limb_t c = mpn_add_n(rp, x, y, static_cast<mp_size_t>(ny));
  if (nx > ny) c = mpn_add_1(rp + ny, x + ny, static_cast<mp_size_t>(nx - ny), c);
  topWord(r, nx, c);
}

void bignat_add_word(MutableWordArray& r, const WordArray& a, Word w) noexcept {
  if (a.size() == 0) {
    r[0] = w;
    r.setSize(w != 0 ? 1 : 0);
    return;
  }
  topWord(r, a.size(), mpn_add_1(limbs(r), limbs(a), sz(a), w));
}

Int bignat_sub(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  // As in bignat_add: each size and array read once, the kernels called directly.
  const std::size_t na = a.size(), nb = b.size();
  const Word* x = a.data();
  Word* rp = r.data();
  if (nb == 0) {
    std::memcpy(rp, x, na * 8);
    return 1;
  }
  const Word* y = b.data();
  if (na <= detail::kInlineLimbs) return detail::subLimbs(rp, x, na, y, nb) == 0;
  mp_limb_t c = mpn_sub_n(rp, x, y, static_cast<mp_size_t>(nb));
  if (na > nb) c = mpn_sub_1(rp + nb, x + nb, static_cast<mp_size_t>(na - nb), c);
  return c == 0;
}

Int bignat_sub_word(MutableWordArray& r, const WordArray& a, Word w) noexcept {
  if (a.size() == 0) return w == 0;
  return mpn_sub_1(limbs(r), limbs(a), sz(a), w) == 0;
}

void bignat_mul(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  mul_limbs(limbs(r), limbs(a), sz(a), limbs(b), sz(b));
}

void bignat_mul_word(MutableWordArray& r, const WordArray& a, Word w) noexcept {
  topWord(r, a.size(), mpn_mul_1(limbs(r), limbs(a), sz(a), w));
}

Word bignat_popcount(const WordArray& a) noexcept {
  return a.size() == 0 ? 0 : mpn_popcount(limbs(a), sz(a));
}

// The shifts go straight to GMP's word kernels, without the wrappers' call
// in between: at 64 words the calls around the kernel are a fair part of it.
void bignat_shiftl(MutableWordArray& r, const WordArray& a, Word n) noexcept {
  const std::size_t k = n / 64, na = a.size();
  const unsigned bits = static_cast<unsigned>(n % 64);
  mp_limb_t* rp = limbs(r);
  if (bits != 0) rp[na + k] = mpn_lshift(rp + k, limbs(a), sz(a), bits);
  else std::memcpy(rp + k, a.data(), na * 8);
  detail::kernel::zeroWords(rp, k);
}

void bignat_shiftr(MutableWordArray& r, const WordArray& a, Word n) noexcept {
  pellow_mpn_rshift(r.data(), a.data(), sz(a), n);
}

void bignat_shiftr_neg(MutableWordArray& r, const WordArray& a, Word n) noexcept {
  // ceil(a / 2^n): the floor, plus one when a 1 bit is shifted out.
  const std::size_t k = n / 64, na = a.size(), s = na - k;
  const unsigned bits = static_cast<unsigned>(n % 64);
  mp_limb_t* rp = limbs(r);
  const mp_limb_t* ap = limbs(a);
  bool lost = false;
  if (bits != 0) {
    lost = mpn_rshift(rp, ap + k, static_cast<mp_size_t>(s), bits) != 0;
  } else {
    // Whole words: r has one word more than they fill, the carry's room.
    std::memcpy(rp, ap + k, s * 8);
    rp[s] = 0;
  }
  for (std::size_t i = 0; !lost && i < k; ++i) lost = ap[i] != 0;
  // The floor's top word is below 2^(64 - bits), or the spare word is 0: the
  // carry of the one stops inside r.
  if (lost)
    for (std::size_t i = 0; ++rp[i] == 0; ++i) {
    }
}

namespace {
template <void (*Op)(uint64_t*, const uint64_t*, const uint64_t*, int64_t)>
void orLike(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  const WordArray& x = a.size() >= b.size() ? a : b;
  const WordArray& y = a.size() >= b.size() ? b : a;
  Op(r.data(), x.data(), y.data(), sz(y));
  if (x.size() > y.size()) std::memcpy(r.data() + y.size(), x.data() + y.size(), (x.size() - y.size()) * 8);
}
}  // namespace

void bignat_or(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  orLike<pellow_mpn_ior_n>(r, a, b);
}

void bignat_xor(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  orLike<pellow_mpn_xor_n>(r, a, b);
}

void bignat_and(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  pellow_mpn_and_n(r.data(), a.data(), b.data(), static_cast<int64_t>(std::min(a.size(), b.size())));
}

void bignat_and_not(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  std::size_t n = std::min(a.size(), b.size());
  pellow_mpn_andn_n(r.data(), a.data(), b.data(), static_cast<int64_t>(n));
  if (a.size() > n) std::memcpy(r.data() + n, a.data() + n, (a.size() - n) * 8);
}

void bignat_quotrem(MutableWordArray& q, MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  mpn_tdiv_qr(limbs(q), limbs(r), 0, limbs(a), sz(a), limbs(b), sz(b));
}

void bignat_quot(MutableWordArray& q, const WordArray& a, const WordArray& b) noexcept {
  pellow_mpn_tdiv_q(q.data(), a.data(), sz(a), b.data(), sz(b));
}

void bignat_rem(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  pellow_mpn_tdiv_r(r.data(), a.data(), sz(a), b.data(), sz(b));
}

Word bignat_quotrem_word(MutableWordArray& q, const WordArray& a, Word w) noexcept {
  if (a.size() == 0) return 0;
  return mpn_divrem_1(limbs(q), 0, limbs(a), sz(a), w);
}

void bignat_quot_word(MutableWordArray& q, const WordArray& a, Word w) noexcept {
  (void)bignat_quotrem_word(q, a, w);
}

Word bignat_rem_word(const WordArray& a, Word w) noexcept {
  if (a.size() == 0) return 0;
  return mpn_mod_1(limbs(a), sz(a), w);
}

void bignat_gcd(MutableWordArray& r, const WordArray& a, const WordArray& b) noexcept {
  int64_t rn = pellow_mpn_gcd(r.data(), a.data(), sz(a), b.data(), sz(b));
  r.setSize(static_cast<std::size_t>(rn));
}

Word bignat_gcd_word(const WordArray& a, Word w) { return pellow_mpn_gcd_1(a.data(), sz(a), w); }

// Two words by the binary steps in registers: mpn_gcd_1 on one limb took
// nearly twice as long (108 against 58 ns over 4096 pairs taken in turn), and
// the gcd is the same.
Word bignat_gcd_word_word(Word x, Word y) noexcept { return backend::native::kernel::gcd_11(x, y); }

double bignat_encode_double(const WordArray& a, Int e) noexcept {
  // GMP truncates, so only the top 53 bits count: when no scaling is asked
  // and the value stays far inside the Double range, the bits are put
  // together here, without building a view for GMP.
  std::size_t n = a.size();
  if (e == 0 && n != 0 && n <= 15 && a[n - 1] != 0) {
    Word hi = a[n - 1];
    int s = __builtin_clzll(hi);
    Word top = hi << s;
    if (s != 0 && n >= 2) top |= a[n - 2] >> (64 - s);
    auto exponent = static_cast<Word>(64 * n - 1 - static_cast<std::size_t>(s));
    Word bits = ((exponent + 1023) << 52) | ((top >> 11) & ((Word{1} << 52) - 1));
    return std::bit_cast<double>(bits);
  }
  return pellow_mpn_get_d(a.data(), sz(a), e);
}

Word bignat_powmod_word(const WordArray& b, const WordArray& e, Word m) noexcept {
  std::size_t ne = exponentSize(e.data(), e.size());
  if (oddWordModulus(&m, 1, ne)) return powModOddWord(b.data(), b.size(), false, e.data(), ne, m);
  return pellow_powm1(b.data(), sz(b), e.data(), sz(e), m);
}

void bignat_powmod(MutableWordArray& r, const WordArray& b, const WordArray& e, const WordArray& m) noexcept {
  powModInto(r, b, sz(b), e, m);
}

Word bignat_powmod_words(Word b, Word e, Word m) noexcept {
  if (oddWordModulus(&m, 1, e != 0)) return powModOddWord(&b, 1, false, &e, 1, m);
  return pellow_powm_word(b, e, m);
}

// ---- The integer-level operations ----

void integer_gcde(const Integer& a, const Integer& b, Integer& g, Integer& x, Integer& y) {
  // A small operand's magnitude is read from a word here, with no array made
  // for it (neither operand is 0).
  Word smallA, smallB;
  auto words = [](const Integer& v, Word& w) -> std::pair<const Word*, std::size_t> {
    if (!v.isSmall()) return {v.magnitude().data(), v.magnitude().size()};
    w = wordFromAbsInt(v.smallValue());
    return {&w, 1};
  };
  const auto [pa, na] = words(a, smallA);
  const auto [pb, nb] = words(b, smallB);
  const bool negA = integerIsNegative(a), negB = integerIsNegative(b);
  MutableWordArray gw = newWordArray(std::min(na, nb));
  MutableWordArray sw = newWordArray(nb);  // the cofactor of a
  MutableWordArray tw = newWordArray(na);  // the cofactor of b
  std::int32_t ssn, stn, gn;
  int64_t sna = negA ? -static_cast<int64_t>(na) : static_cast<int64_t>(na);
  int64_t snb = negB ? -static_cast<int64_t>(nb) : static_cast<int64_t>(nb);
  pellow_gcdext(sw.data(), &ssn, tw.data(), &stn, gw.data(), &gn, pa, sna, pb, snb);
  sw.setSize(static_cast<std::size_t>(ssn < 0 ? -ssn : ssn));
  tw.setSize(static_cast<std::size_t>(stn < 0 ? -stn : stn));
  gw.setSize(static_cast<std::size_t>(gn));
  g = integerFromBigNat(std::move(gw).freeze());
  x = integerFromBigNatSign(ssn < 0, std::move(sw).freeze());
  y = integerFromBigNatSign(stn < 0, std::move(tw).freeze());
}

std::optional<Natural> integer_recip_mod(const Integer& x, const Natural& m) {
  SignMagnitude sx = integerToBigNatSign(x);
  WordArray r = gmp::sbignat_recip_mod(sx.sign, sx.magnitude, naturalToBigNat(m));
  if (r.size() == 0) return std::nullopt;
  return naturalFromBigNat(std::move(r));
}

Natural integer_powmod(const Integer& b, const Natural& e, const Natural& m) {
  WordArray scratchB, scratchE, scratchM;
  const WordArray& mw = magnitudeOf(m, scratchM);
  const WordArray& bw = magnitudeOf(b, scratchB);
  Int nb = static_cast<Int>(bw.size());
  MutableWordArray r = newWordArray(mw.size());
  gmp::sbignat_powmod(r, bw, integerIsNegative(b) ? -nb : nb, magnitudeOf(e, scratchE), mw);
  return naturalFromBigNat(std::move(r).freeze());
}

WordArray sbignat_recip_mod(Int negative, const WordArray& x, const WordArray& m) {
  int64_t nx = sz(x);
  MutableWordArray r = newWordArray(m.size());
  int64_t rn = pellow_invert(r.data(), x.data(), negative != 0 ? -nx : nx, m.data(), sz(m));
  r.setSize(static_cast<std::size_t>(rn));
  return std::move(r).freeze();
}

void sbignat_powmod(MutableWordArray& r, const WordArray& b, Int bnSigned, const WordArray& e, const WordArray& m) {
  powModInto(r, b, bnSigned, e, m);
}

const char* backendName() noexcept { return "gmp"; }

}  // namespace ardeck::backend::gmp
