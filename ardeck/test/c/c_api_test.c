/* Calls every exported pellow_ wrapper from C, with the platform's plain C
 * calling convention, and checks a result of each.  Exits 0 on success. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "ardeck/gmp_wrappers.h"

/* Counts failed checks so that one run reports them all; main turns the count into the exit
   status. */
static int failures = 0;
/* The do-while makes the macro a single statement, usable with a semicolon even in an unbraced if. */
#define CHECK(cond)                                               \
  do {                                                            \
    if (!(cond)) {                                                \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond);  \
      ++failures;                                                 \
    }                                                             \
  } while (0)

int main(void) {
  /* Shared output for the calls below. Words that a call does not write keep earlier values, so
     each check looks only at words its own call sets. */
  uint64_t r[4] = {0};
  const uint64_t one[] = {1}, two64[] = {0, 1}, x11[] = {1, 1}, twelve[] = {12}, eighteen[] = {18};
  const uint64_t three[] = {3}, seven[] = {7}, six[] = {6}, ten[] = {10};

  CHECK(pellow_mpn_rshift(r, x11, 2, 64) == 1 && r[0] == 1);
  /* The bit shifted out rounds the result up from 1 to 2. */
  CHECK(pellow_mpn_rshift_2c(r, x11, 2, 64) == 0 && r[0] == 2);
  CHECK(pellow_mpn_lshift(r, one, 1, 64) == 1 && r[0] == 0 && r[1] == 1);
  CHECK(pellow_mpn_get_d(two64, 2, 0) == ldexp(1.0, 64));
  /* An exponent of 2^32 cut to 32 bits would be 0 and give 2^64, so this shows the full width is
     honoured. */
  CHECK(pellow_mpn_get_d(two64, 2, (int64_t)1 << 32) == INFINITY);
  CHECK(pellow_gcd_word(0, 7) == 7);
  CHECK(pellow_mpn_gcd_1(twelve, 1, 18) == 6);
  CHECK(pellow_mpn_gcd(r, twelve, 1, eighteen, 1) == 1 && r[0] == 6);
  {
    uint64_t s0[1], t0[1], g0[1];
    int32_t ssn, stn, gn;
    /* The coefficients are stored as magnitudes, and a negative size marks a negative one. */
    pellow_gcdext(s0, &ssn, t0, &stn, g0, &gn, twelve, 1, eighteen, 1);
    CHECK(gn == 1 && g0[0] == 6);
    CHECK(ssn == -1 && s0[0] == 1 && stn == 1 && t0[0] == 1); /* 12*-1 + 18*1 = 6 */
  }
  pellow_mpn_tdiv_q(r, two64, 2, three, 1);
  /* The quotient fills both words and its top zero is not trimmed. */
  CHECK(r[0] == 6148914691236517205ull && r[1] == 0);
  pellow_mpn_tdiv_r(r, two64, 2, three, 1);
  CHECK(r[0] == 1);
  CHECK(pellow_mpn_sizeinbase(ten, 1, 10) == 2);
  CHECK(pellow_mpn_sizeinbase1(0, 1) == 1);
  {
    unsigned char buf[16];
    CHECK(pellow_mpn_export(two64, 2, buf, 0, 1) == 9 && buf[0] == 1 && buf[8] == 0);
    CHECK(pellow_mpn_export1(0x0102, buf, 3, 0) == 2 && buf[3] == 2 && buf[4] == 1);
    CHECK(pellow_mpn_import1(buf, 3, 2, 0) == 0x0102);
    pellow_mpn_import(r, buf, 3, 2, 1);
    /* The bytes 2, 1 written low byte first above are now read high byte first. */
    CHECK(r[0] == 0x0201);
    memset(buf, 0, sizeof buf);
    buf[5] = 9;
    CHECK(pellow_scan_nzbyte(buf, 0, 16) == 5);
    /* The forward scan gives the index of the nonzero byte, the backward one the length up to and
       including it. */
    CHECK(pellow_rscan_nzbyte(buf, 0, 16) == 6);
  }
  /* 2 means certainly prime and 0 composite. */
  CHECK(pellow_test_prime(seven, 1, 25) == 2);
  CHECK(pellow_test_prime1(9, 25) == 0);
  CHECK(pellow_next_prime(r, seven, 1) == 0 && r[0] == 11);
  CHECK(pellow_next_prime1(7) == 11);
  /* 3^3 = 27 = 3 * 7 + 6. */
  CHECK(pellow_powm(r, three, 1, three, 1, seven, 1) == 1 && r[0] == 6);
  CHECK(pellow_powm1(three, 1, three, 1, 7) == 6);
  CHECK(pellow_powm_word(2, 10, 1000) == 24);
  CHECK(pellow_powm_sec(r, three, 1, three, 1, seven, 1) == 1 && r[0] == 6);
  CHECK(pellow_invert(r, three, 1, seven, 1) == 1 && r[0] == 5);
  /* 3 and 6 share the factor 3, so no inverse exists and the size is 0. */
  CHECK(pellow_invert(r, three, 1, six, 1) == 0);
  CHECK(pellow_invert_word(3, 7) == 5);
  pellow_mpn_and_n(r, x11, two64, 2);
  CHECK(r[0] == 0 && r[1] == 1);
  pellow_mpn_andn_n(r, x11, two64, 2);
  /* The second operand is the inverted one: {1, 1} and not {0, 1}. */
  CHECK(r[0] == 1 && r[1] == 0);
  pellow_mpn_ior_n(r, one, two64, 1);
  CHECK(r[0] == 1);
  pellow_mpn_xor_n(r, x11, x11, 2);
  CHECK(r[0] == 0 && r[1] == 0);

  if (failures == 0) puts("every pellow_ wrapper answered from C");
  /* The count itself is not returned, because an exit status may keep only its low eight bits and
     256 failures would look like success. */
  return failures == 0 ? 0 : 1;
}
