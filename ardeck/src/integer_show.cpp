#include <gmp.h>

#include <cstdlib>
#include <ostream>

#include "ardeck/integer.hpp"

namespace ardeck {

namespace detail {

void showsPrecBig(std::string& out, int prec, const Integer& x) {
  const WordArray& m = x.magnitude();
  bool negative = x.form() == Integer::Form::IN;
  bool paren = negative && prec > 6;
  mpz_t view;
  mpz_roinit_n(view, reinterpret_cast<const mp_limb_t*>(m.data()),
               static_cast<mp_size_t>(m.size()));
  // The subquadratic conversion of GMP, written straight into the string.
  std::size_t digits = mpz_sizeinbase(view, 10);
  if (paren) out += '(';
  if (negative) out += '-';
  std::size_t at = out.size();
  out.resize(at + digits + 1);
  mpz_get_str(out.data() + at, 10, view);
  // sizeinbase may count one digit too many.
  out.resize(at + std::char_traits<char>::length(out.data() + at));
  if (paren) out += ')';
}

}  // namespace detail

std::ostream& operator<<(std::ostream& os, const Integer& x) { return os << show(x); }

}  // namespace ardeck
