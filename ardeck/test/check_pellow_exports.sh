#!/usr/bin/env bash
# check_pellow_exports.sh LIB: every pellow_ wrapper is a defined dynamic symbol of LIB.
set -euo pipefail
lib=$1
names="mpn_rshift mpn_rshift_2c mpn_lshift mpn_get_d gcd_word mpn_gcd_1 mpn_gcd gcdext mpn_tdiv_q
mpn_tdiv_r mpn_sizeinbase mpn_sizeinbase1 mpn_export mpn_export1 mpn_import1 mpn_import scan_nzbyte
rscan_nzbyte test_prime test_prime1 next_prime next_prime1 powm powm1 powm_word powm_sec invert
invert_word mpn_and_n mpn_andn_n mpn_ior_n mpn_xor_n"
defined=$(nm -D --defined-only "$lib" | awk '$2 == "T" { print $3 }')
missing=0
for n in $names; do
  if ! grep -qx "pellow_$n" <<<"$defined"; then echo "missing: pellow_$n"; missing=1; fi
done
[ "$missing" = 0 ] && echo "$lib exports all $(wc -w <<<"$names") pellow_ wrappers"
exit $missing
