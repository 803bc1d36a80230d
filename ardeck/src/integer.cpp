#include "ardeck/integer.hpp"

#include "bignat_internal.hpp"

namespace ardeck {

Integer integerFromWord64(Word w) {
  if (w <= static_cast<Word>(INT64_MAX)) return Integer::IS(static_cast<Int>(w));
  return Integer::IP(wordArrayFromWord(w));
}

namespace detail {

Int integerCompareBig(const Integer& x, const Integer& y) noexcept {
  // IN < IS < IP.
  auto rank = [](Integer::Form f) { return f == Integer::Form::IN ? 0 : f == Integer::Form::IS ? 1 : 2; };
  Integer::Form fx = x.form(), fy = y.form();
  if (fx != fy) return rank(fx) < rank(fy) ? -1 : 1;
  Int c = compareMagnitudes(x.magnitude(), y.magnitude());
  return fx == Integer::Form::IN ? -c : c;
}

}  // namespace detail

}  // namespace ardeck
