/*
 * GMP adapted to word arrays.  Operands are viewed as GMP integers in place;
 * only the results that GMP allocates itself are copied out, once.
 *
 * Preconditions are checked by CHECK, which stays in release builds: a broken
 * one would otherwise write past the caller's arrays.  Each check names a
 * fixed line so that its message does not move when this file is edited.
 */
#include <assert.h>
#include <gmp.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "ardeck/gmp_wrappers.h"

_Static_assert(sizeof(mp_limb_t) == 8 && GMP_NUMB_BITS == 64, "64-bit limbs without nails");
_Static_assert(sizeof(mp_size_t) == 8, "64-bit sizes");

/* The C library's assertion failure, declared here as well because <assert.h>
 * leaves it out under NDEBUG. */
extern void __assert_fail(const char* assertion, const char* file, unsigned int line, const char* function)
    __attribute__((__noreturn__));

#define WRAPPERS_FILE "cbits/gmp_wrappers.c"
#define CHECK_IN(expr, text, line, func) \
  ((expr) ? (void)0 : __assert_fail(text, WRAPPERS_FILE, line, func))
#define CHECK(expr, text, line) CHECK_IN(expr, text, line, __func__)

#define SIZEOF_LMWORD 8
#define DIV_SCRATCH_STACK_LIMBS 128
#define GCD_SCRATCH_STACK_LIMBS 64
/* The extended gcd takes the stack path up to this size, with no GMP integer
 * allocated, and mpz_gcdext above: both divide exactly for the second
 * cofactor, and at 32 and 64 limbs they measured the same, so the stack
 * frame stays this small. */
#define GCDEXT_STACK_LIMBS 16

static inline int limb_zero_p(const mp_limb_t* p, mp_size_t n) {
  return n == 0 || ((n == 1 || n == -1) && p[0] == 0);
}

static inline mp_size_t size_abs(mp_size_t n) { return n < 0 ? -n : n; }

/* A read-only view; a zero array (by the zero test) gets size 0. */
static inline mpz_srcptr view(mpz_ptr z, const mp_limb_t* p, mp_size_t n) {
  if (limb_zero_p(p, n)) n = 0;
  return mpz_roinit_n(z, p, n);
}

static inline mp_size_t copy_out(mp_limb_t* dst, mpz_srcptr z) {
  mp_size_t n = size_abs(z->_mp_size);
  if (n > 0) memcpy(dst, z->_mp_d, (size_t)n * sizeof(mp_limb_t));
  return n;
}

uint64_t pellow_mpn_rshift(uint64_t* rp, const uint64_t* sp, int64_t sn, uint64_t count) {
  mp_size_t k = (mp_size_t)(count / 64);
  unsigned bits = (unsigned)(count % 64);
  mp_size_t s = sn - k;
  if (bits != 0) mpn_rshift(rp, sp + k, s, bits);
  else memmove(rp, sp + k, (size_t)s * sizeof(mp_limb_t));
  return rp[s - 1];
}

uint64_t pellow_mpn_rshift_2c(uint64_t* rp, const uint64_t* sp, int64_t sn, uint64_t count) {
  mp_size_t k = (mp_size_t)(count / 64);
  unsigned bits = (unsigned)(count % 64);
  mp_size_t s = sn - k;
  mp_size_t rn = s;
  int one_out = 0;
  if (bits != 0) {
    one_out = mpn_rshift(rp, sp + k, s, bits) != 0;
  } else {
    rp[s] = 0;
    memmove(rp, sp + k, (size_t)s * sizeof(mp_limb_t));
    rn = s + 1;
  }
  for (mp_size_t i = 0; !one_out && i < k; ++i) one_out = sp[i] != 0;
  if (one_out) {
    mp_size_t i = 0;
    for (;;) {
      if (i == rn) abort();
      if (++rp[i] != 0) break;
      ++i;
    }
  }
  return rp[rn - 1];
}

uint64_t pellow_mpn_lshift(uint64_t* rp, const uint64_t* sp, int64_t sn, uint64_t count) {
  mp_size_t k = (mp_size_t)(count / 64);
  unsigned bits = (unsigned)(count % 64);
  if (bits != 0) {
    mp_limb_t carry = mpn_lshift(rp + k, sp, sn, bits);
    rp[sn + k] = carry;
    if (k > 0) memset(rp, 0, (size_t)k * sizeof(mp_limb_t));
    return carry;
  }
  memmove(rp + k, sp, (size_t)sn * sizeof(mp_limb_t));
  if (k > 0) memset(rp, 0, (size_t)k * sizeof(mp_limb_t));
  return rp[sn + k - 1];
}

double pellow_mpn_get_d(const uint64_t* sp, int64_t sn, int64_t exponent) {
  if (limb_zero_p(sp, sn)) return 0.0;
  mpz_t z;
  mpz_srcptr v = view(z, sp, sn);
  if (exponent == 0) return mpz_get_d(v);
  long x;
  double d = mpz_get_d_2exp(&x, v);
  /* The sum saturates at the int range: ldexp then gives infinity or zero
   * instead of the wrapped exponent. */
  int64_t sum;
  if (__builtin_add_overflow((int64_t)x, exponent, &sum)) sum = exponent > 0 ? INT64_MAX : INT64_MIN;
  if (sum > INT_MAX) sum = INT_MAX;
  if (sum < INT_MIN) sum = INT_MIN;
  return ldexp(d, (int)sum);
}

uint64_t pellow_gcd_word(uint64_t x, uint64_t y) {
  if (x == 0) return y;
  if (y == 0) return x;
  return mpn_gcd_1(&x, 1, y);
}

uint64_t pellow_mpn_gcd_1(const uint64_t* x, int64_t xn, uint64_t y) {
  CHECK(xn > 0, "xn > 0", 220);
  CHECK(xn == 1 || y != 0, "xn == 1 || y != 0", 221);
  if (xn == 1) return pellow_gcd_word(x[0], y);
  return mpn_gcd_1(x, xn, y);
}

/* The odd part of {p, n} (n > 0, not all zero) into dst; gives its limb
 * count, and the number of zero bits dropped at *shift. */
static mp_size_t odd_part(mp_limb_t* dst, const mp_limb_t* p, mp_size_t n, mp_bitcnt_t* shift) {
  mp_size_t k = 0;
  while (p[k] == 0) ++k;
  unsigned bits = (unsigned)__builtin_ctzll(p[k]);
  *shift = (mp_bitcnt_t)k * 64 + bits;
  mp_size_t m = n - k;
  /* One or two limbs, the common case, are shifted here without a call. */
  if (bits == 0) memcpy(dst, p + k, (size_t)m * sizeof(mp_limb_t));
  else if (m == 1) dst[0] = p[k] >> bits;
  else if (m == 2) {
    dst[0] = (p[k] >> bits) | (p[k + 1] << (64 - bits));
    dst[1] = p[k + 1] >> bits;
  } else mpn_rshift(dst, p + k, m, bits);
  while (m > 0 && dst[m - 1] == 0) --m;
  return m;
}

/* gcd({x0, xn}, {y0, yn}) into r for arrays of at most GCD_SCRATCH_STACK_LIMBS
 * limbs, without a GMP integer for the result.  mpn_gcd destroys its
 * operands and wants at least one of them odd, so both are copied, with
 * their common factor of two taken out, into scratch on the stack; the
 * factor is shifted back into the result, which is at most min(x, y) and so
 * fits in yn limbs.  Gives 0 when both are zero. */
static mp_size_t small_gcd(mp_limb_t* r, const mp_limb_t* x0, mp_size_t xn, const mp_limb_t* y0, mp_size_t yn) {
  while (xn > 0 && x0[xn - 1] == 0) --xn;
  while (yn > 0 && y0[yn - 1] == 0) --yn;
  if (xn == 0 || yn == 0) {
    const mp_limb_t* z = xn == 0 ? y0 : x0;
    mp_size_t zn = xn == 0 ? yn : xn;
    if (zn > 0) memmove(r, z, (size_t)zn * sizeof(mp_limb_t));
    return zn;
  }
  mp_limb_t xs[GCD_SCRATCH_STACK_LIMBS + 1], ys[GCD_SCRATCH_STACK_LIMBS + 1];
  mp_bitcnt_t xz, yz;
  mp_size_t an = odd_part(xs, x0, xn, &xz);
  mp_size_t bn = odd_part(ys, y0, yn, &yz);
  mp_limb_t *a = xs, *b = ys;
  if (an < bn || (an == bn && mpn_cmp(a, b, an) < 0)) {
    mp_limb_t* p = a; a = b; b = p;
    mp_size_t t = an; an = bn; bn = t;
  }
  mp_bitcnt_t common = xz < yz ? xz : yz;
  mp_size_t k = (mp_size_t)(common / 64);
  unsigned bits = (unsigned)(common % 64);
  /* The odd gcd goes k limbs up in r; bn limbs fit there because the
   * shorter odd part lost at least k limbs of zeros. */
  mp_limb_t* g = r + k;
  mp_size_t gn;
  if (bn == 1) {
    g[0] = mpn_gcd_1(a, an, b[0]);
    gn = 1;
  } else {
    gn = mpn_gcd(g, a, an, b, bn);
  }
  if (k > 0) memset(r, 0, (size_t)k * sizeof(mp_limb_t));
  if (bits != 0) {
    mp_limb_t out;
    if (gn == 1) {
      out = g[0] >> (64 - bits);
      g[0] <<= bits;
    } else {
      out = mpn_lshift(g, g, gn, bits);
    }
    if (out != 0) g[gn++] = out;
  }
  return k + gn;
}

int64_t pellow_mpn_gcd(uint64_t* r, const uint64_t* x0, int64_t xn, const uint64_t* y0, int64_t yn) {
  CHECK(xn >= yn, "xn >= yn", 235);
  CHECK(yn > 0, "yn > 0", 236);
  CHECK(xn == yn || yn > 1 || y0[0] != 0, "xn == yn || yn > 1 || y0[0] != 0", 237);
  if (yn == 1) {
    if (y0[0] != 0) {
      r[0] = pellow_mpn_gcd_1(x0, xn, y0[0]);
      return 1;
    }
    CHECK(xn == yn, "xn==yn", 245);
    r[0] = x0[0];
    return 1;
  }
  mp_size_t rn;
  if (xn <= GCD_SCRATCH_STACK_LIMBS) {
    rn = small_gcd(r, x0, xn, y0, yn);
  } else {
    mpz_t g, xz, yz;
    mpz_init(g);
    mpz_gcd(g, view(xz, x0, xn), view(yz, y0, yn));
    rn = g->_mp_size;
    if (rn > 0 && rn <= xn) copy_out(r, g);
    mpz_clear(g);
  }
  CHECK(rn > 0, "rn > 0", 266);
  CHECK(rn <= xn, "rn <= xn", 267);
  return rn;
}

static inline mp_size_t normalized(const mp_limb_t* p, mp_size_t n) {
  while (n > 0 && p[n - 1] == 0) --n;
  return n;
}

/* The quotient n / d, which d divides, into q[0, k): Hensel's division from
 * the low limb up, modulo B^k, for a quotient known to be below B^k.  Each
 * quotient limb clears one numerator limb, and only the numerator's limbs
 * below B^k are kept up to date, so the work is the triangle below the
 * quotient's top limb, where a division from the top does the whole
 * rectangle and corrects its estimates.  d's factors of two are taken from
 * both first.  n is not zero; dn <= GCDEXT_STACK_LIMBS and k <=
 * GCDEXT_STACK_LIMBS.  Gives the quotient's limb count. */
static mp_size_t exact_quotient(mp_limb_t* q, const mp_limb_t* n, mp_size_t nn, const mp_limb_t* d, mp_size_t dn,
                                mp_size_t k) {
  mp_limb_t od[GCDEXT_STACK_LIMBS], w[GCDEXT_STACK_LIMBS + 1];
  mp_bitcnt_t z;
  dn = odd_part(od, d, dn, &z);
  /* w = n / 2^z, its low k limbs (n's low z bits are zero). */
  mp_size_t zl = (mp_size_t)(z / 64), have = nn - zl;
  unsigned zb = (unsigned)(z % 64);
  if (have > k + 1) have = k + 1;
  if (zb == 0) memcpy(w, n + zl, (size_t)have * sizeof(mp_limb_t));
  else mpn_rshift(w, n + zl, have, zb);
  if (have < k) memset(w + have, 0, (size_t)(k - have) * sizeof(mp_limb_t));
  mp_limb_t inv = od[0]; /* d^-1 mod B by Newton's steps: 3, 6, ..., 96 bits */
  for (int i = 0; i < 5; ++i) inv *= 2 - od[0] * inv;
  for (mp_size_t i = 0; i < k; ++i) {
    mp_limb_t qi = w[i] * inv;
    q[i] = qi;
    mp_size_t len = dn < k - i ? dn : k - i;
    mp_limb_t borrow = mpn_submul_1(w + i, od, len, qi);
    if (i + len < k) mpn_sub_1(w + i + len, w + i + len, k - i - len, borrow);
  }
  return normalized(q, k);
}

/* The extended gcd of two non-zero operands of at most GCDEXT_STACK_LIMBS
 * limbs each, with no GMP integer allocated.  mpn_gcdext gives the cofactor S
 * of the larger operand U with S = 1 or |S| < V/(2G), and S = 0 when V
 * divides U (so also when U = V); the other cofactor is T = (G - U*S)/V.
 * These are the cofactors that mpz_gcdext documents, so the results are the
 * same.  Writes
 * g, s and t as signed sizes and limbs into the given scratch:
 * g needs min(an, bn) limbs, s and t GCDEXT_STACK_LIMBS + 1 each. */
static void small_gcdext(mp_limb_t* gp, mp_size_t* gsz, mp_limb_t* sp, mp_size_t* ssz, mp_limb_t* tp,
                         mp_size_t* tsz, const mp_limb_t* x0, mp_size_t xn, int xneg, const mp_limb_t* y0,
                         mp_size_t yn, int yneg) {
  int swap = xn < yn || (xn == yn && mpn_cmp(x0, y0, xn) < 0);
  const mp_limb_t* u0 = swap ? y0 : x0;
  const mp_limb_t* v0 = swap ? x0 : y0;
  mp_size_t un = swap ? yn : xn, vn = swap ? xn : yn;
  mp_limb_t us[GCDEXT_STACK_LIMBS + 1], vs[GCDEXT_STACK_LIMBS + 1];
  memcpy(us, u0, (size_t)un * sizeof(mp_limb_t));
  memcpy(vs, v0, (size_t)vn * sizeof(mp_limb_t));
  mp_limb_t cu[GCDEXT_STACK_LIMBS + 1];
  mp_size_t cun;
  mp_size_t gn = mpn_gcdext(gp, cu, &cun, us, un, vs, vn);
  mp_size_t cn = size_abs(cun);

  /* U*|S| has at most un + cn limbs; G - U*S is its negation when S > 0
   * (U*S >= U >= G then), and G + U*|S| when S < 0. */
  mp_limb_t num[2 * GCDEXT_STACK_LIMBS + 2];
  mp_size_t nn;
  if (cn == 0) {
    memcpy(num, gp, (size_t)gn * sizeof(mp_limb_t));
    nn = gn;
  } else {
    if (un >= cn) mpn_mul(num, u0, un, cu, cn);
    else mpn_mul(num, cu, cn, u0, un);
    nn = normalized(num, un + cn);
    mp_limb_t carry = cun > 0 ? mpn_sub(num, num, nn, gp, gn) : mpn_add(num, num, nn, gp, gn);
    if (carry != 0) num[nn++] = carry;
    nn = normalized(num, nn);
  }
  /* |T| <= U/G < B^(un - gn + 1). */
  mp_limb_t cv[GCDEXT_STACK_LIMBS];
  mp_size_t cvn = exact_quotient(cv, num, nn, v0, vn, un - gn + 1);
  /* The cofactor of V has the opposite sign of S (positive when S = 0). */
  mp_size_t cvs = cun > 0 ? -cvn : cvn;

  *gsz = gn;
  /* x*s + y*t = g with x = ±|x|: each cofactor takes its operand's sign. */
  mp_size_t su = swap ? cvs : cun, tu = swap ? cun : cvs;
  const mp_limb_t* sl = swap ? cv : cu;
  const mp_limb_t* tl = swap ? cu : cv;
  *ssz = xneg ? -su : su;
  *tsz = yneg ? -tu : tu;
  memcpy(sp, sl, (size_t)size_abs(su) * sizeof(mp_limb_t));
  memcpy(tp, tl, (size_t)size_abs(tu) * sizeof(mp_limb_t));
}

void pellow_gcdext(uint64_t* s0, int32_t* ssn, uint64_t* t0, int32_t* stn, uint64_t* g0, int32_t* gn,
                   const uint64_t* x0, int64_t xn, const uint64_t* y0, int64_t yn) {
  mp_size_t gn0 = size_abs(xn) < size_abs(yn) ? size_abs(xn) : size_abs(yn);
  mp_size_t xa = normalized(x0, size_abs(xn)), ya = normalized(y0, size_abs(yn));
  if (xa > 0 && ya > 0 && xa <= GCDEXT_STACK_LIMBS && ya <= GCDEXT_STACK_LIMBS) {
    mp_limb_t gs[GCDEXT_STACK_LIMBS], ss[GCDEXT_STACK_LIMBS + 1], ts[GCDEXT_STACK_LIMBS + 1];
    mp_size_t g, s, t;
    small_gcdext(gs, &g, ss, &s, ts, &t, x0, xa, xn < 0, y0, ya, yn < 0);
    *gn = (int32_t)g;
    CHECK(0 <= *gn && *gn <= gn0, "0 <= *gn && *gn <= gn0", 318);
    memcpy(g0, gs, (size_t)g * sizeof(mp_limb_t));
    *ssn = (int32_t)s;
    CHECK(size_abs(s) <= size_abs(yn), "sn <= mp_size_abs(yn)", 328);
    memcpy(s0, ss, (size_t)size_abs(s) * sizeof(mp_limb_t));
    *stn = (int32_t)t;
    CHECK(size_abs(t) <= size_abs(xn), "tn <= mp_size_abs(xn)", 338);
    memcpy(t0, ts, (size_t)size_abs(t) * sizeof(mp_limb_t));
    return;
  }
  mpz_t g, s, t, xz, yz;
  mpz_inits(g, s, t, NULL);
  mpz_gcdext(g, s, t, view(xz, x0, xn), view(yz, y0, yn));

  *gn = g->_mp_size;
  CHECK(0 <= *gn && *gn <= gn0, "0 <= *gn && *gn <= gn0", 318);
  copy_out(g0, g);
  mpz_clear(g);

  *ssn = s->_mp_size;
  mp_size_t sn = size_abs(*ssn);
  CHECK(sn <= size_abs(yn), "sn <= mp_size_abs(yn)", 328);
  copy_out(s0, s);
  mpz_clear(s);

  *stn = t->_mp_size;
  mp_size_t tn = size_abs(*stn);
  CHECK(tn <= size_abs(xn), "tn <= mp_size_abs(xn)", 338);
  copy_out(t0, t);
  mpz_clear(t);
}

void pellow_mpn_tdiv_q(uint64_t* q, const uint64_t* n, int64_t nn, const uint64_t* d, int64_t dn) {
  CHECK(nn >= dn, "nn>=dn", 350);
  mp_limb_t stack[DIV_SCRATCH_STACK_LIMBS];
  mp_limb_t* r = dn <= DIV_SCRATCH_STACK_LIMBS ? stack : malloc((size_t)dn * sizeof(mp_limb_t));
  mpn_tdiv_qr(q, r, 0, n, nn, d, dn);
  if (r != stack) free(r);
}

void pellow_mpn_tdiv_r(uint64_t* r, const uint64_t* n, int64_t nn, const uint64_t* d, int64_t dn) {
  CHECK(nn >= dn, "nn>=dn", 372);
  mp_size_t qn = nn - dn + 1;
  mp_limb_t stack[DIV_SCRATCH_STACK_LIMBS];
  mp_limb_t* q = qn <= DIV_SCRATCH_STACK_LIMBS ? stack : malloc((size_t)qn * sizeof(mp_limb_t));
  mpn_tdiv_qr(q, r, 0, n, nn, d, dn);
  if (q != stack) free(q);
}

uint64_t pellow_mpn_sizeinbase(const uint64_t* s, int64_t sn, uint64_t base) {
  CHECK(2 <= base && base <= 256, "2 <= base && base <= 256", 394);
  if (limb_zero_p(s, sn)) return 1;
  mpz_t z;
  return mpz_sizeinbase(view(z, s, sn), (int)base);
}

uint64_t pellow_mpn_sizeinbase1(uint64_t s, uint64_t base) {
  return s == 0 ? 1 : pellow_mpn_sizeinbase(&s, 1, base);
}

uint64_t pellow_mpn_export(const uint64_t* s, int64_t sn, void* destptr, uint64_t destofs, uint64_t msbf) {
  CHECK(msbf == 0 || msbf == 1, "msbf == 0 || msbf == 1", 416);
  if (limb_zero_p(s, sn)) return 0;
  mpz_t z;
  size_t written = 0;
  mpz_export((unsigned char*)destptr + destofs, &written, msbf ? 1 : -1, 1, 0, 0, view(z, s, sn));
  return written;
}

uint64_t pellow_mpn_export1(uint64_t s, void* destptr, uint64_t destofs, uint64_t msbf) {
  return pellow_mpn_export(&s, 1, destptr, destofs, msbf);
}

uint64_t pellow_mpn_import1(const void* srcptr, uint64_t srcofs, uint64_t srclen, uint64_t msbf) {
  CHECK(msbf == 0 || msbf == 1, "msbf == 0 || msbf == 1", 449);
  CHECK(srclen <= SIZEOF_LMWORD, "srclen <= SIZEOF_LMWORD", 450);
  const unsigned char* p = (const unsigned char*)srcptr + srcofs;
  mp_limb_t w = 0;
  if (msbf) {
    for (uint64_t i = 0; i < srclen; ++i) w = (w << 8) | p[i];
  } else {
    for (uint64_t i = srclen; i-- > 0;) w = (w << 8) | p[i];
  }
  return w;
}

void pellow_mpn_import(uint64_t* r, const void* srcptr, uint64_t srcofs, uint64_t srclen, uint64_t msbf) {
  CHECK(msbf == 0 || msbf == 1, "msbf == 0 || msbf == 1", 472);
  uint64_t f = srclen % SIZEOF_LMWORD;
  uint64_t w = srclen / SIZEOF_LMWORD;
  if (msbf) {
    uint64_t ofs = srcofs;
    if (f > 0) {
      r[w] = pellow_mpn_import1(srcptr, ofs, f, 1);
      ofs += f;
    }
    for (uint64_t i = w; i-- > 0; ofs += SIZEOF_LMWORD) r[i] = pellow_mpn_import1(srcptr, ofs, SIZEOF_LMWORD, 1);
  } else {
    uint64_t ofs = srcofs;
    for (uint64_t i = 0; i < w; ++i, ofs += SIZEOF_LMWORD) r[i] = pellow_mpn_import1(srcptr, ofs, SIZEOF_LMWORD, 0);
    if (f > 0) r[w] = pellow_mpn_import1(srcptr, ofs, f, 0);
  }
}

uint64_t pellow_scan_nzbyte(const void* srcptr, uint64_t srcofs, uint64_t srclen) {
  const unsigned char* p = (const unsigned char*)srcptr;
  uint64_t end = srcofs + srclen;
  uint64_t i = srcofs;
  while (i < end && p[i] == 0) ++i;
  return i;
}

uint64_t pellow_rscan_nzbyte(const void* srcptr, uint64_t srcofs, uint64_t srclen) {
  const unsigned char* p = (const unsigned char*)srcptr + srcofs;
  uint64_t i = srclen;
  while (i > 0 && p[i - 1] == 0) --i;
  return i;
}

int64_t pellow_test_prime(const uint64_t* s, int64_t sn, int64_t rep) {
  if (limb_zero_p(s, sn)) return 0;
  mpz_t z;
  return mpz_probab_prime_p(view(z, s, sn), (int)rep);
}

int64_t pellow_test_prime1(uint64_t limb, int64_t rep) {
  return limb == 0 ? 0 : pellow_test_prime(&limb, 1, rep);
}

uint64_t pellow_next_prime(uint64_t* rp, const uint64_t* sp, int64_t sn) {
  CHECK(sn >= 0, "sn>=0", 570);
  if (sn == 0) return 2;
  mpz_t p, z;
  mpz_init(p);
  mpz_nextprime(p, view(z, sp, sn));
  mp_size_t rn = p->_mp_size;
  CHECK(rn == sn || rn == sn + 1, "rn == sn || rn == sn+1", 587);
  memcpy(rp, p->_mp_d, (size_t)sn * sizeof(mp_limb_t));
  mp_limb_t top = rn == sn + 1 ? p->_mp_d[sn] : 0;
  mpz_clear(p);
  return top;
}

uint64_t pellow_next_prime1(uint64_t limb) {
  if (limb < 2) return 2;
  mpz_t rop, z;
  mpz_init(rop);
  mpz_nextprime(rop, view(z, &limb, 1));
  CHECK(rop[0]._mp_size > 0, "rop[0]._mp_size > 0", 610);
  mp_limb_t low = rop->_mp_d[0];
  mpz_clear(rop);
  return low;
}

/* b^e mod m into rp once the modulus is known to be above 1, by the given
 * GMP power; a zero exponent gives 1.  A zero result is 0 limbs; only a
 * non-zero one is bounded by the modulus (checked at bound_line of func). */
static int64_t powm_into(uint64_t* rp, const uint64_t* bp, int64_t bn, const uint64_t* ep, int64_t en,
                         const uint64_t* mp, int64_t mn,
                         void (*powm)(mpz_ptr, mpz_srcptr, mpz_srcptr, mpz_srcptr),
                         unsigned bound_line, const char* func) {
  if (limb_zero_p(ep, en)) {
    rp[0] = 1;
    return 1;
  }
  mpz_t r, b, e, m;
  mpz_init(r);
  powm(r, view(b, bp, bn), view(e, ep, en), view(m, mp, mn));
  mp_size_t rn = r->_mp_size;
  if (rn != 0) {
    CHECK_IN(0 < rn && rn <= mn, "0 < rn && rn <= mn", bound_line, func);
    copy_out(rp, r);
  }
  mpz_clear(r);
  return rn;
}

int64_t pellow_powm(uint64_t* rp, const uint64_t* bp, int64_t bn, const uint64_t* ep, int64_t en,
                    const uint64_t* mp, int64_t mn) {
  CHECK(!limb_zero_p(mp, mn), "!mp_limb_zero_p(mp,mn)", 632);
  if (mn == 1 && mp[0] == 1) return 0;
  return powm_into(rp, bp, bn, ep, en, mp, mn, mpz_powm, 655, __func__);
}

uint64_t pellow_powm1(const uint64_t* bp, int64_t bn, const uint64_t* ep, int64_t en, uint64_t m0) {
  CHECK(m0, "m0", 670);
  if (m0 == 1) return 0;
  if (limb_zero_p(ep, en)) return 1;
  mpz_t r, b, e, m;
  mpz_init(r);
  mpz_powm(r, view(b, bp, bn), view(e, ep, en), view(m, &m0, 1));
  CHECK(r[0]._mp_size == 0 || r[0]._mp_size == 1, "r[0]._mp_size == 0 || r[0]._mp_size == 1", 683);
  mp_limb_t res = r->_mp_size == 0 ? 0 : r->_mp_d[0];
  mpz_clear(r);
  return res;
}

uint64_t pellow_powm_word(uint64_t b0, uint64_t e0, uint64_t m0) {
  return pellow_powm1(&b0, b0 == 0 ? 0 : 1, &e0, e0 == 0 ? 0 : 1, m0);
}

int64_t pellow_powm_sec(uint64_t* rp, const uint64_t* bp, int64_t bn, const uint64_t* ep, int64_t en,
                        const uint64_t* mp, int64_t mn) {
  CHECK(!limb_zero_p(mp, mn), "!mp_limb_zero_p(mp,mn)", 713);
  CHECK(mp[0] & 1, "mp[0] & 1", 714);
  if (mn == 1 && mp[0] == 1) return 0;
  CHECK(en > 0, "en > 0", 725);
  return powm_into(rp, bp, bn, ep, en, mp, mn, mpz_powm_sec, 743, __func__);
}

int64_t pellow_invert(uint64_t* rp, const uint64_t* xp, int64_t xn, const uint64_t* mp, int64_t mn) {
  if (limb_zero_p(xp, xn) || limb_zero_p(mp, mn) || (size_abs(mn) == 1 && mp[0] == 1)) return 0;
  mpz_t r, x, m;
  mpz_init(r);
  mp_size_t rn = 0;
  if (mpz_invert(r, view(x, xp, xn), view(m, mp, mn)) != 0) {
    rn = r->_mp_size;
    if (rn != 0) {
      CHECK(0 < rn && rn <= mn, "0 < rn && rn <= mn", 784);
      copy_out(rp, r);
    }
  }
  mpz_clear(r);
  return rn;
}

uint64_t pellow_invert_word(uint64_t x0, uint64_t m0) {
  if (m0 < 2 || x0 == 0) return 0;
  if (x0 == 1) return 1;
  mpz_t r, x, m;
  mpz_init(r);
  mp_limb_t res = 0;
  if (mpz_invert(r, view(x, &x0, 1), view(m, &m0, 1)) != 0) {
    mp_size_t rn = r->_mp_size;
    CHECK(rn == 0 || rn == 1, "rn == 0 || rn == 1", 810);
    res = rn == 0 ? 0 : r->_mp_d[0];
  }
  mpz_clear(r);
  return res;
}

void pellow_mpn_and_n(uint64_t* rp, const uint64_t* s1p, const uint64_t* s2p, int64_t n) {
  if (n > 0) mpn_and_n(rp, s1p, s2p, n);
}

void pellow_mpn_andn_n(uint64_t* rp, const uint64_t* s1p, const uint64_t* s2p, int64_t n) {
  if (n > 0) mpn_andn_n(rp, s1p, s2p, n);
}

void pellow_mpn_ior_n(uint64_t* rp, const uint64_t* s1p, const uint64_t* s2p, int64_t n) {
  if (n > 0) mpn_ior_n(rp, s1p, s2p, n);
}

void pellow_mpn_xor_n(uint64_t* rp, const uint64_t* s1p, const uint64_t* s2p, int64_t n) {
  if (n > 0) mpn_xor_n(rp, s1p, s2p, n);
}
