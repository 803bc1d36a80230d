/*
 * Writes an Integer as decimal text, appended to a string or sent to a stream.
 */
#include <ostream>

#include "ardeck/integer.hpp"
#include "display.hpp"

namespace ardeck {

namespace detail {

// Parentheses depend on sign and prec, and enclose the minus sign too.
void showsPrecBig(std::string& out, int prec, const Integer& x) {
  bool negative = x.form() == Integer::Form::IN;
  bool paren = negative && lumo::negativeNeedsParens(prec);
  if (paren) out += '(';
  appendDecimal(out, x.magnitude(), negative);
  if (paren) out += ')';
}

}  // namespace detail

std::ostream& operator<<(std::ostream& os, const Integer& x) { return os << show(x); }

}  // namespace ardeck
