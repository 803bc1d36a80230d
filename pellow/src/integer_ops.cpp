// The Integer operations: Ardeck's, under the older names, with the modular
// operations' failure value and the digit count's argument order of this
// interface.
#include "normal_form.hpp"
#include "pellow/internals.hpp"

namespace pellow {

using detail::NormalInteger;

Integer wordToNegInteger(Word w) { return ardeck::integerFromWordNeg(w); }

Int isValidInteger(const Integer& x) noexcept { return ardeck::integerCheckHash(x); }

Word sizeInBaseInteger(const Integer& i, Word base) { return ardeck::integerSizeInBase(base, *NormalInteger(i)); }

Integer gcdInteger(const Integer& a, const Integer& b) {
  return ardeck::integerGcd(*NormalInteger(a), *NormalInteger(b));
}
Integer lcmInteger(const Integer& a, const Integer& b) {
  return ardeck::integerLcm(*NormalInteger(a), *NormalInteger(b));
}
Integer sqrInteger(const Integer& x) { return ardeck::integerSqr(*NormalInteger(x)); }

std::pair<Integer, Integer> gcdExtInteger(const Integer& a, const Integer& b) {
  ardeck::IntegerGcde r = ardeck::integerGcdeHash(*NormalInteger(a), *NormalInteger(b));
  return {std::move(r.g), std::move(r.x)};
}

// The modulus is taken as |m| before anything else is looked at.
Integer powModInteger(const Integer& b, const Integer& e, const Integer& m) {
  Natural modulus = ardeck::integerToNatural(*NormalInteger(m));
  std::optional<Natural> r = ardeck::integerPowMod(*NormalInteger(b), *NormalInteger(e), modulus);
  return r ? ardeck::integerFromNatural(*r) : Integer::IS(0);
}

Integer recipModInteger(const Integer& x, const Integer& m) {
  Natural modulus = ardeck::integerToNatural(*NormalInteger(m));
  std::optional<Natural> r = ardeck::integerRecipMod(*NormalInteger(x), modulus);
  return r ? ardeck::integerFromNatural(*r) : Integer::IS(0);
}

}  // namespace pellow
