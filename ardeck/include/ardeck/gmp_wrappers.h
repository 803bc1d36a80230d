/*
 * The functions that libardeck exports with the plain C calling convention:
 * GMP adapted to word arrays (64-bit limbs, least significant first).  Limb
 * pointers point at the caller's arrays; every size is a limb count
 * (signed where a sign is given: negative for a negative number).
 *
 *   uint64_t r[2];
 *   int64_t rn = pellow_powm(r, b, 1, e, 1, m, 1);   // b^e mod m, rn limbs
 *
 * Broken preconditions stop the process with an assertion failure that names
 * "cbits/gmp_wrappers.c", a fixed line and the function; these checks are
 * never compiled out.  Zero results of powm, powm_sec and invert are 0 limbs.
 */
#ifndef ARDECK_GMP_WRAPPERS_H
#define ARDECK_GMP_WRAPPERS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ARDECK_C_API __attribute__((visibility("default")))

ARDECK_C_API uint64_t pellow_mpn_rshift(uint64_t* rp, const uint64_t* sp, int64_t sn, uint64_t count);
ARDECK_C_API uint64_t pellow_mpn_rshift_2c(uint64_t* rp, const uint64_t* sp, int64_t sn, uint64_t count);
ARDECK_C_API uint64_t pellow_mpn_lshift(uint64_t* rp, const uint64_t* sp, int64_t sn, uint64_t count);
ARDECK_C_API double pellow_mpn_get_d(const uint64_t* sp, int64_t sn, int64_t exponent);
ARDECK_C_API uint64_t pellow_gcd_word(uint64_t x, uint64_t y);
ARDECK_C_API uint64_t pellow_mpn_gcd_1(const uint64_t* x, int64_t xn, uint64_t y);
ARDECK_C_API int64_t pellow_mpn_gcd(uint64_t* r, const uint64_t* x0, int64_t xn, const uint64_t* y0, int64_t yn);
ARDECK_C_API void pellow_gcdext(uint64_t* s0, int32_t* ssn, uint64_t* t0, int32_t* stn, uint64_t* g0, int32_t* gn,
                              const uint64_t* x0, int64_t xn, const uint64_t* y0, int64_t yn);
ARDECK_C_API void pellow_mpn_tdiv_q(uint64_t* q, const uint64_t* n, int64_t nn, const uint64_t* d, int64_t dn);
ARDECK_C_API void pellow_mpn_tdiv_r(uint64_t* r, const uint64_t* n, int64_t nn, const uint64_t* d, int64_t dn);
ARDECK_C_API uint64_t pellow_mpn_sizeinbase(const uint64_t* s, int64_t sn, uint64_t base);
ARDECK_C_API uint64_t pellow_mpn_sizeinbase1(uint64_t s, uint64_t base);
ARDECK_C_API uint64_t pellow_mpn_export(const uint64_t* s, int64_t sn, void* destptr, uint64_t destofs, uint64_t msbf);
ARDECK_C_API uint64_t pellow_mpn_export1(uint64_t s, void* destptr, uint64_t destofs, uint64_t msbf);
ARDECK_C_API uint64_t pellow_mpn_import1(const void* srcptr, uint64_t srcofs, uint64_t srclen, uint64_t msbf);
ARDECK_C_API void pellow_mpn_import(uint64_t* r, const void* srcptr, uint64_t srcofs, uint64_t srclen, uint64_t msbf);
ARDECK_C_API uint64_t pellow_scan_nzbyte(const void* srcptr, uint64_t srcofs, uint64_t srclen);
ARDECK_C_API uint64_t pellow_rscan_nzbyte(const void* srcptr, uint64_t srcofs, uint64_t srclen);
ARDECK_C_API int64_t pellow_test_prime(const uint64_t* s, int64_t sn, int64_t rep);
ARDECK_C_API int64_t pellow_test_prime1(uint64_t limb, int64_t rep);
ARDECK_C_API uint64_t pellow_next_prime(uint64_t* rp, const uint64_t* sp, int64_t sn);
ARDECK_C_API uint64_t pellow_next_prime1(uint64_t limb);
ARDECK_C_API int64_t pellow_powm(uint64_t* rp, const uint64_t* bp, int64_t bn, const uint64_t* ep, int64_t en,
                               const uint64_t* mp, int64_t mn);
ARDECK_C_API uint64_t pellow_powm1(const uint64_t* bp, int64_t bn, const uint64_t* ep, int64_t en, uint64_t m0);
ARDECK_C_API uint64_t pellow_powm_word(uint64_t b0, uint64_t e0, uint64_t m0);
ARDECK_C_API int64_t pellow_powm_sec(uint64_t* rp, const uint64_t* bp, int64_t bn, const uint64_t* ep, int64_t en,
                                   const uint64_t* mp, int64_t mn);
ARDECK_C_API int64_t pellow_invert(uint64_t* rp, const uint64_t* xp, int64_t xn, const uint64_t* mp, int64_t mn);
ARDECK_C_API uint64_t pellow_invert_word(uint64_t x0, uint64_t m0);
ARDECK_C_API void pellow_mpn_and_n(uint64_t* rp, const uint64_t* s1p, const uint64_t* s2p, int64_t n);
ARDECK_C_API void pellow_mpn_andn_n(uint64_t* rp, const uint64_t* s1p, const uint64_t* s2p, int64_t n);
ARDECK_C_API void pellow_mpn_ior_n(uint64_t* rp, const uint64_t* s1p, const uint64_t* s2p, int64_t n);
ARDECK_C_API void pellow_mpn_xor_n(uint64_t* rp, const uint64_t* s1p, const uint64_t* s2p, int64_t n);

#ifdef __cplusplus
}
#endif

#endif
