#include "display.hpp"

#include <gmp.h>

namespace ardeck::detail {

void appendDecimal(std::string& out, Word w) {
  char buf[20];
  char* e = buf + sizeof buf;
  char* p = e;
  do {
    *--p = static_cast<char>('0' + w % 10);
    w /= 10;
  } while (w != 0);
  out.append(p, e);
}

void appendDecimal(std::string& out, const WordArray& m, bool negative) {
  if (m.size() == 0) {
    out += '0';
    return;
  }
  mpz_t view;
  mpz_roinit_n(view, reinterpret_cast<const mp_limb_t*>(m.data()), static_cast<mp_size_t>(m.size()));
  if (negative) out += '-';
  std::size_t at = out.size();
  // sizeinbase is exact or one too many; the spare byte holds the terminator.
  out.resize(at + mpz_sizeinbase(view, 10) + 1);
  mpz_get_str(out.data() + at, 10, view);
  out.resize(at + std::char_traits<char>::length(out.data() + at));
}

}  // namespace ardeck::detail
