// The rows of the public Integer operations, for the engine this translation
// unit is built with (see bench_common.hpp).
#include <array>
#include <memory>
#include <vector>

#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"
#include "backend/engine.hpp"
#include "bench_common.hpp"

namespace ardeck::bench {

namespace {

using benchkit::loop;
using benchkit::Operands;
using benchkit::Runner;
using benchkit::Value;

// Zero has an empty magnitude, so it returns before any word array is built. Otherwise the words
// are copied in order, least significant first, and the sign only picks the constructor.
Integer toInteger(const Value& v) {
  if (v.mag.empty()) return integerZero();
  WordArray w = withNewWordArray(v.mag.size(), [&](MutableWordArray& m) {
    for (std::size_t i = 0; i < v.mag.size(); ++i) m[i] = v.mag[i];
  });
  return v.neg ? integerFromBigNatNeg(std::move(w)) : integerFromBigNat(std::move(w));
}

// Every operand set, as Integers.
std::vector<std::array<Integer, 3>> integerSets(const Operands& o) { return benchkit::convertedSets<Integer>(o, toInteger); }

// The operands are converted when the row is prepared, so the timed loop holds just the expression
// and the destruction of its result. The macro is variadic because commas inside a call's
// arguments may split the expression, and the expression can name nothing but v.
#define ROW(...)                                              \
  [](const Operands& o) -> Runner {                           \
    return benchkit::loopOver(integerSets(o), [](const std::array<Integer, 3>& v) { \
      auto r = (__VA_ARGS__);                                 \
      benchmark::DoNotOptimize(r);                            \
    });                                                       \
  }

}  // namespace

const char* engine() { return backend::backendName(); }

benchkit::Rows rows() {
  benchkit::Rows r;
  r["add"] = ROW(v[0] + v[1]);
  r["sub"] = ROW(v[0] - v[1]);
  r["mul"] = ROW(v[0] * v[1]);
  r["quotRem"] = ROW(integerQuotRemHash(v[0], v[1]));
  // The negative dividend comes from the operands passed in; the expression itself changes no
  // sign.
  r["divMod_neg"] = ROW(integerDivModHash(v[0], v[1]));
  r["gcd"] = ROW(integerGcd(v[0], v[1]));
  r["gcdExt"] = ROW(integerGcdeHash(v[0], v[1]));
  r["powMod"] = [](const Operands& o) -> Runner {
    std::vector<std::pair<std::array<Integer, 3>, Natural>> sets;
    // The modulus has to be a Natural, so it is converted here, once per set, to keep that cost
    // out of the timed loop.
    for (const std::array<Integer, 3>& v : integerSets(o)) sets.emplace_back(v, integerToNatural(v[2]));
    return benchkit::loopOver(std::move(sets), [](const std::pair<std::array<Integer, 3>, Natural>& s) {
      auto x = integerPowMod(s.first[0], s.first[1], s.second);
      benchmark::DoNotOptimize(x);
    });
  };
  // The shift count is the second operand's one word.
  r["shiftL"] = [](const Operands& o) -> Runner {
    const Integer a = toInteger(o[0]);
    // The count must not be zero, since a zero Value has no word to read.
    const Word n = o[1].mag[0];
    return loop([a, n]() {
      Integer x = a << n;
      benchmark::DoNotOptimize(x);
    });
  };
  r["shiftR_neg"] = [](const Operands& o) -> Runner {
    const Integer a = toInteger(o[0]);
    const Word n = o[1].mag[0];
    return loop([a, n]() {
      Integer x = a >> n;
      benchmark::DoNotOptimize(x);
    });
  };
  r["and_neg"] = ROW(v[0] & v[1]);
  r["compare"] = ROW(integerCompare(v[0], v[1]));
  r["toDouble"] = ROW(integerEncodeDouble(v[0], 0));
  r["toBytes"] = [](const Operands& o) -> Runner {
    const Integer x = toInteger(o[0]);
    // The runner is copied, and its copies share this one buffer. It holds eight bytes per word
    // and eight spare: 16 words give 136 bytes.
    auto buf = std::make_shared<std::vector<unsigned char>>(o[0].mag.size() * 8 + 8);
    return loop([x, buf]() {
      Word n = integerToAddr(x, buf->data(), 1);
      benchmark::DoNotOptimize(n);
    });
  };
  r["fromBytes"] = [](const Operands& o) -> Runner {
    auto buf = std::make_shared<std::vector<unsigned char>>(o[0].mag.size() * 8);
    // The image is written once, before timing; n is its length in bytes, which the loop reads
    // back in the same byte order.
    const Word n = integerToAddr(toInteger(o[0]), buf->data(), 1);
    return loop([buf, n]() {
      Integer x = integerFromAddr(n, buf->data(), 1);
      benchmark::DoNotOptimize(x);
    });
  };
  r["show"] = ROW(show(v[0]));
  return r;
}

}  // namespace ardeck::bench
