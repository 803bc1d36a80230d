/*
 * Makes the normal copies: the array overload drops zero words from the top and copies the rest,
 * while the Integer overload normalises the magnitude if needed and rebuilds the value with its
 * sign.
 */
#include "normal_form.hpp"

#include <cstring>

namespace pellow::detail {

using ardeck::Integer;
using ardeck::WordArray;

WordArray normalisedCopy(const WordArray& a) {
  std::size_t n = a.size();
  while (n > 0 && a[n - 1] == 0) --n;
  if (n == 0) return WordArray();
  return ardeck::withNewWordArray(n, [&](ardeck::MutableWordArray& r) { std::memcpy(r.data(), a.data(), n * 8); });
}

Integer normalisedCopy(const Integer& x) {
  WordArray m = isNormal(x.magnitude()) ? x.magnitude() : normalisedCopy(x.magnitude());
  return x.form() == Integer::Form::IN ? ardeck::integerFromBigNatNeg(m) : ardeck::integerFromBigNat(m);
}

}  // namespace pellow::detail
