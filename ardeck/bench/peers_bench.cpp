// Every measured operation beside the best peers, in one run of one binary:
//
//   ardeck_gmp    the public Integer operations on the GMP engine
//   ardeck_native the same operations on the portable engine
//   mpz_inplace   GMP's mpz functions into a kept result
//   mpz_class     GMP's C++ class, a fresh result each time
//   cpp_int       Boost.Multiprecision (rows absent when its header is not installed)
//   int64_checked the machine operation with an overflow check (one-word rows)
//   two_word_floor the machine operation with no check, its result a word and a
//                 pointer with a destructor, as an Integer is (one-word rows)
//   engine_gmp    the GMP engine's operation on the magnitudes, result array included
//   engine_native the portable engine's operation, likewise
//
// The library is linked as built (its engine chosen by ARDECK_ENGINE) and once
// more, compiled with the other engine into a namespace of its own
// (ardeck_rows.cpp), so that every ratio of the table comes from one run.
// Every row runs the same loop (benchkit::loop), its body inlined into it.
// The rows of gcd, gcdExt, powMod, quotRem and divMod_neg up to 16 limbs take
// 4096 operand sets of their shape in turn (varied), Ardeck's and the peers'
// alike, so that no row runs on branches the predictor learned from one pair.
//
// Names are <operation>/<implementation>/<size>; sizes are "1w" (one word, no
// overflow), "1w_ovf" (one word whose result needs two), "big_small" (16 words
// with one word) and a limb count per operand.  The <operation>_growth rows
// time the engines alone from 1 to 16384 limbs.  ratios.py turns a JSON run
// into the table of bench/README.md and checks the goals against it.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if ARDECK_BENCH_MPZ_CLASS
#include <gmpxx.h>
#endif
#if ARDECK_BENCH_CPP_INT
#include <boost/multiprecision/cpp_int.hpp>
#endif

#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"
#include "backend/engine.hpp"
#include "bench_common.hpp"

namespace ardeck::bench {
const char* engine();
benchkit::Rows rows();
}  // namespace ardeck::bench
namespace ardeck_alt::bench {
const char* engine();
benchkit::Rows rows();
}  // namespace ardeck_alt::bench

namespace {

using namespace ardeck;
namespace eg = ardeck::backend::gmp;
namespace en = ardeck::backend::native;

// ---- Operands ----

using benchkit::loop;
using benchkit::Operands;
using benchkit::Prepare;
using benchkit::Runner;
using benchkit::Value;

// Which of a row's operand sets is being made (see varied): 0 for the first.
// The others take their random words from seeds of their own, and their one
// words at random with the first set's bit length, sign and parity; words
// below 2^16 (shift counts, small divisors) are the same in every set.
std::size_t operandSet = 0;

Value small(Int v) {
  if (operandSet != 0 && v != INT64_MIN && wordFromAbsInt(v) >= (Word{1} << 16)) {
    const Word m = wordFromAbsInt(v);
    const int bits = 64 - std::countl_zero(m);
    std::mt19937_64 rng(m * 0x9E3779B97F4A7C15ull + operandSet);
    const Word r = (rng() >> (64 - bits)) | (Word{1} << (bits - 1)) | (m & 1);  // bits < 64
    v = v < 0 ? -static_cast<Int>(r) : static_cast<Int>(r);
  }
  Value x;
  if (v != 0) x.mag.push_back(wordFromAbsInt(v));
  x.neg = v < 0;
  return x;
}

Value randomValue(std::size_t n, std::uint64_t seed, bool odd = false) {
  std::mt19937_64 rng(seed + 7919 * operandSet);
  Value x;
  x.mag.resize(n);
  for (Word& w : x.mag) w = rng();
  x.mag.back() |= Word{1} << 63;
  if (odd) x.mag[0] |= 1;
  return x;
}

Value negated(Value x) {
  x.neg = !x.neg;
  return x;
}

WordArray toWords(const Value& v) {
  return withNewWordArray(v.mag.size(), [&](MutableWordArray& m) {
    for (std::size_t i = 0; i < v.mag.size(); ++i) m[i] = v.mag[i];
  });
}

Integer toInteger(const Value& v) { return v.neg ? integerFromBigNatNeg(toWords(v)) : integerFromBigNat(toWords(v)); }

struct Mpz {
  mpz_t z;
  Mpz() { mpz_init(z); }
  explicit Mpz(const Value& v) {
    mpz_init(z);
    mpz_import(z, v.mag.size(), -1, 8, 0, 0, v.mag.data());
    if (v.neg) mpz_neg(z, z);
  }
  Mpz(const Mpz& o) { mpz_init_set(z, o.z); }
  Mpz& operator=(const Mpz&) = delete;
  ~Mpz() { mpz_clear(z); }
};

#if ARDECK_BENCH_MPZ_CLASS
mpz_class toMpzClass(const Value& v) {
  Mpz m(v);
  return mpz_class(m.z);
}
#endif

#if ARDECK_BENCH_CPP_INT
using boost::multiprecision::cpp_int;
cpp_int toCppInt(const Value& v) {
  cpp_int r;
  if (!v.mag.empty()) boost::multiprecision::import_bits(r, v.mag.begin(), v.mag.end(), 64, false);
  return v.neg ? cpp_int(-r) : r;
}
#endif

// ---- Sizes ----

struct Shape {
  std::string label;
  std::size_t limbs;  // 0 for the one-word shapes
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> s = {{"1w", 0},   {"1w_ovf", 0}, {"big_small", 16}, {"2", 2},        {"4", 4},
                                       {"16", 16},  {"64", 64},    {"1024", 1024},    {"16384", 16384}};
  return s;
}

// ---- Registration ----

struct Impl {
  std::string name;
  Prepare prepare;
};

using OperandsFor = std::function<bool(const Shape&, Operands&)>;

// Operands for the rows whose work branches on the values' bits: kOperandSets
// sets of one shape, taken in turn, at the sizes up to 16 limbs (above that
// one operation runs far longer than the predictor's memory).  The one-word
// shapes that stand for one value (1w_ovf: -2^63 and -1) keep one set.
constexpr std::size_t kOperandSets = 4096;

OperandsFor varied(OperandsFor operands) {
  return [operands](const Shape& s, Operands& o) {
    if (!operands(s, o)) return false;
    if (s.limbs > 16 || s.label == "1w_ovf") return true;
    o.sets.push_back(o);
    for (operandSet = 1; operandSet < kOperandSets; ++operandSet) {
      Operands more;
      operands(s, more);
      o.sets.push_back(more);
    }
    operandSet = 0;
    return true;
  };
}

void registerImpls(const std::string& op, const OperandsFor& operands, const std::vector<Impl>& impls,
                   std::size_t maxLimbs, const std::vector<Shape>& sizes = shapes()) {
  for (const Shape& s : sizes) {
    if (s.limbs > maxLimbs) continue;
    Operands ops;
    if (!operands(s, ops)) continue;
    for (const Impl& impl : impls) {
      if (!impl.prepare) continue;
      Runner run = impl.prepare(ops);
      if (!run) continue;
      std::string name = op + "/" + impl.name + "/" + s.label;
      benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& st) { run(st); });
    }
  }
}

// The library's rows on both engines, then the peers'.
void registerOp(const std::string& op, const OperandsFor& operands, std::vector<Impl> impls, std::size_t maxLimbs) {
  static const benchkit::Rows built = ardeck::bench::rows(), other = ardeck_alt::bench::rows();
  std::vector<Impl> all;
  for (auto [rows, engine] : {std::pair{&built, ardeck::bench::engine()}, {&other, ardeck_alt::bench::engine()}})
    if (auto it = rows->find(op); it != rows->end()) all.push_back({std::string("ardeck_") + engine, it->second});
  if (all.size() == 2 && all[0].name > all[1].name) std::swap(all[0], all[1]);
  all.insert(all.end(), impls.begin(), impls.end());
  registerImpls(op, operands, all, maxLimbs);
}

// The usual two operands: n words each, or the one-word pairs.
bool pairOperands(const Shape& s, Operands& o, Int small1, Int small2, Int ovf1, Int ovf2) {
  if (s.label == "1w") o = {small(small1), small(small2)};
  else if (s.label == "1w_ovf") o = {small(ovf1), small(ovf2)};
  else if (s.label == "big_small") o = {randomValue(16, 1), small(0x1234567890abcdefll)};
  else o = {randomValue(s.limbs, 1), randomValue(s.limbs, 2)};
  return true;
}

// Result arrays of the engines, allocated, filled, trimmed and frozen as the
// number types do.
template <class F>
WordArray produce(std::size_t n, F&& f) {
  MutableWordArray m = newWordArray(n);
  f(m);
  mwaTrimZeroes(m);
  return std::move(m).freeze();
}

// Every operand set as magnitudes.
std::vector<std::vector<WordArray>> wordSets(const Operands& o) {
  std::vector<std::vector<WordArray>> sets(benchkit::setCount(o));
  for (std::size_t k = 0; k < sets.size(); ++k)
    for (const Value& v : benchkit::setAt(o, k)) sets[k].push_back(toWords(v));
  return sets;
}

// An engine body over the magnitudes, for the shapes of two multi-word operands.
template <class F>
Prepare engineRunner(F f, bool wordShapesToo = false) {
  return [f, wordShapesToo](const Operands& o) -> Runner {
    if (!wordShapesToo && (o[0].mag.size() < 2 || o[1].mag.size() < 2)) return {};
    if (o[0].mag.size() < 2) return {};
    return benchkit::loopOver(wordSets(o), f);
  };
}

// The operands in v[0..2] (mpz_srcptr), the kept result in out: the fourth
// of each set, allocated beside its operands.
#define MPZ_BODY(...)                                                                   \
  [](const Operands& o) -> Runner {                                                     \
    std::vector<std::array<Mpz, 4>> sets(benchkit::setCount(o));                        \
    for (std::size_t k = 0; k < sets.size(); ++k)                                       \
      for (std::size_t i = 0; i < benchkit::setAt(o, k).size(); ++i)                    \
        mpz_set(sets[k][i].z, Mpz(benchkit::setAt(o, k)[i]).z);                         \
    return benchkit::loopOver(std::move(sets), [](std::array<Mpz, 4>& m) {              \
      mpz_srcptr v[3] = {m[0].z, m[1].z, m[2].z};                                       \
      (void)v;                                                                          \
      mpz_ptr out = m[3].z;                                                             \
      __VA_ARGS__;                                                                      \
      benchmark::DoNotOptimize(out);                                                    \
    });                                                                                 \
  }

// A peer's value type T, the operands converted by `convert` into v[0..2],
// the expression's value kept.
#define VALUE_BODY(T, convert, ...)                                                  \
  [](const Operands& o) -> Runner {                                                  \
    return benchkit::loopOver(benchkit::convertedSets<T>(o, convert), [](const std::array<T, 3>& v) { \
      auto r = (__VA_ARGS__);                                                        \
      benchmark::DoNotOptimize(r);                                                   \
    });                                                                              \
  }

#if ARDECK_BENCH_MPZ_CLASS
#define MPZXX_BODY(...) VALUE_BODY(mpz_class, toMpzClass, __VA_ARGS__)
#else
#define MPZXX_BODY(...) Prepare()
#endif

#if ARDECK_BENCH_CPP_INT
#define CPPINT_BODY(...) VALUE_BODY(cpp_int, toCppInt, __VA_ARGS__)
#else
#define CPPINT_BODY(...) Prepare()
#endif

#define ENGINE_BODIES(...)                                                                   \
  engineRunner([](const std::vector<WordArray>& w) { namespace E = eg; __VA_ARGS__; }),                \
      engineRunner([](const std::vector<WordArray>& w) { namespace E = en; __VA_ARGS__; })

// The growth rows: any operand sizes, one word included.
template <class F>
Prepare growthBody(F f) {
  return [f](const Operands& o) -> Runner {
    std::vector<WordArray> w;
    for (const Value& v : o) w.push_back(toWords(v));
    return loop([f, w]() { f(w); });
  };
}

#define GROWTH_BODIES(...)                                                                             \
  {{"engine_gmp", growthBody([](const std::vector<WordArray>& w) { namespace E = eg; __VA_ARGS__; })}, \
   {"engine_native", growthBody([](const std::vector<WordArray>& w) { namespace E = en; __VA_ARGS__; })}}

// A quotient and remainder from one division, in place and in mpz_class.
#define MPZ_QR(divide)                            \
  {"mpz_inplace", MPZ_BODY({                      \
     static thread_local Mpz rem;                 \
     divide(out, rem.z, v[0], v[1]);              \
   })},
#if ARDECK_BENCH_MPZ_CLASS
#define MPZXX_QR(divide)                                                              \
  {"mpz_class", MPZXX_BODY([&] {                                                      \
     mpz_class q, r;                                                                  \
     divide(q.get_mpz_t(), r.get_mpz_t(), v[0].get_mpz_t(), v[1].get_mpz_t());        \
     return std::pair(q, r);                                                          \
   }())},
#else
#define MPZXX_QR(divide)
#endif

// An engine's extended gcd on operands of at least minWords words.
template <class G>
Prepare gcdeRunner(G engine, std::size_t minWords) {
  return [engine, minWords](const Operands& o) -> Runner {
    if (o[0].mag.size() < minWords || o[1].mag.size() < minWords) return {};
    return benchkit::loopOver(benchkit::convertedSets<Integer>(o, toInteger), [engine](const std::array<Integer, 3>& v) {
      Integer g, x, y;
      engine(v[0], v[1], g, x, y);
      benchmark::DoNotOptimize(g);
      benchmark::DoNotOptimize(x);
      benchmark::DoNotOptimize(y);
    });
  };
}

// A word and a pointer that the destructor frees when it is set: the shape
// of an Integer, with nothing else of it.
struct TwoWords {
  std::int64_t value;
  void* storage;
  TwoWords(std::int64_t v, void* p) : value(v), storage(p) {}
  TwoWords(const TwoWords&) = delete;
  TwoWords& operator=(const TwoWords&) = delete;
  ~TwoWords() {
    if (storage != nullptr) ::operator delete(storage);
  }
};

#define KEEP(x)                   \
  do {                            \
    auto k_ = (x);                \
    benchmark::DoNotOptimize(k_); \
  } while (0)

constexpr Int kA = 1234567, kB = 7654321;                               // products fit
constexpr Int kOvfA = 0x7000000000001234, kOvfB = 0x6000000000005678;  // sums and products do not

// -- the operations --

std::vector<Impl> withEngines(std::vector<Impl> base, Prepare gmpEngine, Prepare nativeEngine) {
  base.push_back({"engine_gmp", std::move(gmpEngine)});
  base.push_back({"engine_native", std::move(nativeEngine)});
  return base;
}

struct Registrar {
  Registrar() {
    // The plain machine operation that the one-word goals are measured against.
    auto oneWord = [](const Shape& s, Operands& o) {
      if (s.label != "1w") return false;
      o = {small(kA), small(kB)};
      return true;
    };
    auto int64Row = [](auto op) -> Prepare {
      return [op](const Operands& o) -> Runner {
        const std::int64_t a = static_cast<std::int64_t>(o[0].mag[0]), b = static_cast<std::int64_t>(o[1].mag[0]);
        return loop([op, a, b]() {
          std::int64_t r;
          bool overflow = op(a, b, &r);
          benchmark::DoNotOptimize(r);
          benchmark::DoNotOptimize(overflow);
        });
      };
    };
    // The least a one-word row can cost once its result is a two-word value
    // with a destructor, as an Integer is: the machine operation with no
    // test at all, its result kept in the loop as the Integer rows keep theirs.
    auto twoWordRow = [](auto op) -> Prepare {
      return [op](const Operands& o) -> Runner {
        const std::int64_t a = static_cast<std::int64_t>(o[0].mag[0]), b = static_cast<std::int64_t>(o[1].mag[0]);
        return loop([op, a, b]() {
          TwoWords r{op(a, b), nullptr};
          benchmark::DoNotOptimize(r);
        });
      };
    };
    registerImpls("add", oneWord,
                  {{"int64_checked", int64Row([](std::int64_t a, std::int64_t b, std::int64_t* r) {
                      return __builtin_add_overflow(a, b, r);
                    })},
                   {"two_word_floor", twoWordRow([](std::int64_t a, std::int64_t b) { return a + b; })}},
                  0);
    registerImpls("mul", oneWord,
                  {{"int64_checked", int64Row([](std::int64_t a, std::int64_t b, std::int64_t* r) {
                      return __builtin_mul_overflow(a, b, r);
                    })},
                   {"two_word_floor", twoWordRow([](std::int64_t a, std::int64_t b) { return a * b; })}},
                  0);
    auto pairs = [](const Shape& s, Operands& o) { return pairOperands(s, o, kA, kB, kOvfA, kOvfB); };

    {
      auto [g, n] = std::pair{ENGINE_BODIES(KEEP(produce(w[0].size() + 1, [&](MutableWordArray& r) {
        E::bignat_add(r, w[0], w[1]);
      })))};
      registerOp("add", pairs,
                 withEngines({{"mpz_inplace", MPZ_BODY(mpz_add(out, v[0], v[1]))},
                              {"mpz_class", MPZXX_BODY(mpz_class(v[0] + v[1]))},
                              {"cpp_int", CPPINT_BODY(cpp_int(v[0] + v[1]))}},
                             g, n),
                 16384);
    }
    {
      // A difference whose result is negative in the one-word overflow case.
      auto subPairs = [](const Shape& s, Operands& o) { return pairOperands(s, o, kA, kB, -kOvfA, kOvfB); };
      auto [g, n] = std::pair{ENGINE_BODIES(KEEP(produce(w[0].size(), [&](MutableWordArray& r) {
        (void)E::bignat_sub(r, w[0], w[1]);
      })))};
      registerOp("sub", subPairs,
                 withEngines({{"mpz_inplace", MPZ_BODY(mpz_sub(out, v[0], v[1]))},
                              {"mpz_class", MPZXX_BODY(mpz_class(v[0] - v[1]))},
                              {"cpp_int", CPPINT_BODY(cpp_int(v[0] - v[1]))}},
                             g, n),
                 16384);
    }
    {
      auto [g, n] = std::pair{ENGINE_BODIES(KEEP(produce(w[0].size() + w[1].size(), [&](MutableWordArray& r) {
        E::bignat_mul(r, w[0], w[1]);
      })))};
      registerOp("mul", pairs,
                 withEngines({{"mpz_inplace", MPZ_BODY(mpz_mul(out, v[0], v[1]))},
                              {"mpz_class", MPZXX_BODY(mpz_class(v[0] * v[1]))},
                              {"cpp_int", CPPINT_BODY(cpp_int(v[0] * v[1]))}},
                             g, n),
                 16384);
    }

    // Division: a dividend of 2n words by a divisor of n words; one word
    // overflowing is -2^63 by -1.
    auto division = [](bool negativeDividend) {
      return [negativeDividend](const Shape& s, Operands& o) {
        if (s.label == "1w") o = {small(987654321987654321ll), small(12345)};
        else if (s.label == "1w_ovf") o = {small(INT64_MIN), small(-1)};
        else if (s.label == "big_small") o = {randomValue(16, 3), small(0x1234567890abcdefll)};
        else o = {randomValue(2 * s.limbs, 3), randomValue(s.limbs, 4)};
        if (negativeDividend && s.label != "1w_ovf") o[0] = negated(o[0]);
        return true;
      };
    };
    {
      auto [g, n] = std::pair{ENGINE_BODIES({
        std::size_t na = w[0].size(), nb = w[1].size();
        MutableWordArray q = newWordArray(na - nb + 1), r = newWordArray(nb);
        E::bignat_quotrem(q, r, w[0], w[1]);
        mwaTrimZeroes(q);
        mwaTrimZeroes(r);
        KEEP(std::move(q).freeze());
        KEEP(std::move(r).freeze());
      })};
      registerOp("quotRem", varied(division(false)),
                 withEngines({MPZ_QR(mpz_tdiv_qr) MPZXX_QR(mpz_tdiv_qr)
                              {"cpp_int", CPPINT_BODY([&] {
                                 cpp_int q, r;
                                 boost::multiprecision::divide_qr(v[0], v[1], q, r);
                                 return std::pair(q, r);
                               }())}},
                             g, n),
                 16384);
    }
    {
      registerOp("divMod_neg", varied(division(true)),
                 {MPZ_QR(mpz_fdiv_qr) MPZXX_QR(mpz_fdiv_qr)
                  {"cpp_int", CPPINT_BODY([&] {
                     // Flooring from the truncating division, as a cpp_int user writes it.
                     cpp_int q, r;
                     boost::multiprecision::divide_qr(v[0], v[1], q, r);
                     if (r != 0 && ((r < 0) != (v[1] < 0))) {
                       q -= 1;
                       r += v[1];
                     }
                     return std::pair(q, r);
                   }())}},
                 16384);
    }

    auto gcdPairs = [](const Shape& s, Operands& o) {
      if (s.label == "1w_ovf") return false;
      return pairOperands(s, o, 1234567890123ll, 9876543210987ll, INT64_MIN + 12, 0x7000000000001230);
    };
    {
      auto [g, n] = std::pair{ENGINE_BODIES(KEEP(produce(w[1].size(), [&](MutableWordArray& r) {
        E::bignat_gcd(r, w[0], w[1]);
      })))};
      registerOp("gcd", varied(gcdPairs),
                 withEngines({{"mpz_inplace", MPZ_BODY(mpz_gcd(out, v[0], v[1]))},
                              {"mpz_class", MPZXX_BODY(mpz_class(gcd(v[0], v[1])))},
                              {"cpp_int", CPPINT_BODY(cpp_int(gcd(v[0], v[1])))}},
                             g, n),
                 1024);
    }
    {
      registerOp("gcdExt", varied(gcdPairs),
                 {{"mpz_inplace", MPZ_BODY({
                     static thread_local Mpz s, t;
                     mpz_gcdext(out, s.z, t.z, v[0], v[1]);
                   })},
#if ARDECK_BENCH_MPZ_CLASS
                  {"mpz_class", MPZXX_BODY([&] {
                     mpz_class g, s, t;
                     mpz_gcdext(g.get_mpz_t(), s.get_mpz_t(), t.get_mpz_t(), v[0].get_mpz_t(), v[1].get_mpz_t());
                     return std::tuple(g, s, t);
                   }())},
#endif
                  {"engine_gmp", gcdeRunner(&eg::integer_gcde, 2)},
                  {"engine_native", gcdeRunner(&en::integer_gcde, 2)}},
                 1024);
    }
    {
      // b, e, m of n words (m odd); one word: b, e, m single words; big_small:
      // a 16-word base and exponent with a one-word modulus.
      auto powOperands = [](const Shape& s, Operands& o) {
        if (s.label == "1w_ovf") return false;
        if (s.label == "1w") o = {small(123456789), small(987654321), small(1000000007)};
        else if (s.label == "big_small") o = {randomValue(16, 5), randomValue(16, 6), small(1000000007)};
        else o = {randomValue(s.limbs, 5), randomValue(s.limbs, 6), randomValue(s.limbs, 7, true)};
        return true;
      };
      auto engineFor = [](auto powmod, auto powmodWord) {
        return [powmod, powmodWord](const Operands& o) -> Runner {
          if (o[0].mag.size() < 2) return {};
          if (o[2].mag.size() == 1)
            return benchkit::loopOver(wordSets(o), [=](const std::vector<WordArray>& w) { KEEP(powmodWord(w[0], w[1], w[2][0])); });
          return benchkit::loopOver(wordSets(o), [=](const std::vector<WordArray>& w) {
            KEEP(produce(w[2].size(), [&](MutableWordArray& r) { powmod(r, w[0], w[1], w[2]); }));
          });
        };
      };
      registerOp("powMod", varied(powOperands),
                 {{"mpz_inplace", MPZ_BODY(mpz_powm(out, v[0], v[1], v[2]))},
                  {"mpz_class", MPZXX_BODY([&] {
                     mpz_class r;
                     mpz_powm(r.get_mpz_t(), v[0].get_mpz_t(), v[1].get_mpz_t(), v[2].get_mpz_t());
                     return r;
                   }())},
                  {"cpp_int", CPPINT_BODY(cpp_int(powm(v[0], v[1], v[2])))},
                  {"engine_gmp", engineFor(&eg::bignat_powmod, &eg::bignat_powmod_word)},
                  {"engine_native", engineFor(&en::bignat_powmod, &en::bignat_powmod_word)}},
                 64);
    }

    // Shifts: left of a positive value, right of a negative one (flooring),
    // by 67 bits; one word by 3 bits, or by 40 bits out of the word.
    auto shiftOperands = [](const Shape& s, Operands& o) {
      if (s.label == "big_small") return false;
      if (s.label == "1w") o = {small(kA), small(3)};
      else if (s.label == "1w_ovf") o = {small(kOvfA), small(40)};
      else o = {randomValue(s.limbs, 8), small(67)};
      return true;
    };
    auto count = [](const Operands& o) { return o[1].mag[0]; };
    auto shiftImpls = [count](bool left) {
      auto engine = [count, left](auto shiftl, auto shiftrNeg) -> Prepare {
        return [=](const Operands& o) -> Runner {
          if (o[0].mag.size() < 2) return {};
          WordArray a = toWords(o[0]);
          Word n = count(o);
          if (left) return loop([=]() { KEEP(produce(a.size() + n / 64 + 1, [&](MutableWordArray& r) { shiftl(r, a, n); })); });
          return loop([=]() { KEEP(produce(a.size() - (n - 1) / 64, [&](MutableWordArray& r) { shiftrNeg(r, a, n); })); });
        };
      };
      std::vector<Impl> impls = {
          {"mpz_inplace", [=](const Operands& o) -> Runner {
             auto a = std::make_shared<Mpz>(o[0]);
             auto r = std::make_shared<Mpz>();
             Word n = count(o);
             return loop([=]() {
               if (left) mpz_mul_2exp(r->z, a->z, n);
               else mpz_fdiv_q_2exp(r->z, a->z, n);
               benchmark::DoNotOptimize(r->z);
             });
           }},
#if ARDECK_BENCH_MPZ_CLASS
          {"mpz_class", [=](const Operands& o) -> Runner {
             mpz_class a = toMpzClass(o[0]);
             Word n = count(o);
             if (left) return loop([=]() { KEEP(mpz_class(a << n)); });
             return loop([=]() { KEEP(mpz_class(a >> n)); });
           }},
#endif
#if ARDECK_BENCH_CPP_INT
          {"cpp_int", [=](const Operands& o) -> Runner {
             cpp_int a = toCppInt(o[0]);
             Word n = count(o);
             if (left) return loop([=]() { KEEP(cpp_int(a << n)); });
             return loop([=]() { KEEP(cpp_int(a >> n)); });
           }},
#endif
          {"engine_gmp", engine(&eg::bignat_shiftl, &eg::bignat_shiftr_neg)},
          {"engine_native", engine(&en::bignat_shiftl, &en::bignat_shiftr_neg)},
      };
      return impls;
    };
    registerOp("shiftL", shiftOperands, shiftImpls(true), 16384);
    registerOp("shiftR_neg",
               [shiftOperands](const Shape& s, Operands& o) {
                 if (s.label == "1w_ovf" || !shiftOperands(s, o)) return false;
                 o[0] = negated(o[0]);
                 return true;
               },
               shiftImpls(false), 16384);
    {
      // (-a) and b; the engine row is its magnitude step, b and not (|a| - 1).
      auto andOperands = [](const Shape& s, Operands& o) {
        if (s.label == "1w_ovf") return false;
        pairOperands(s, o, kA, kB, 0, 0);
        o[0] = negated(o[0]);
        return true;
      };
      auto [g, n] = std::pair{ENGINE_BODIES(KEEP(produce(w[1].size(), [&](MutableWordArray& r) {
        E::bignat_and_not(r, w[1], w[0]);
      })))};
      registerOp("and_neg", andOperands,
                 withEngines({{"mpz_inplace", MPZ_BODY(mpz_and(out, v[0], v[1]))},
                              {"mpz_class", MPZXX_BODY(mpz_class(v[0] & v[1]))},
#if ARDECK_BENCH_CPP_INT
                              // cpp_int's bit operations on negative values follow two's complement too.
                              {"cpp_int", CPPINT_BODY(cpp_int(v[0] & v[1]))},
#endif
                             },
                             g, n),
                 16384);
    }
    {
      // Equal values but for the lowest word: the comparison reads every word.
      auto cmpOperands = [](const Shape& s, Operands& o) {
        if (s.label == "1w_ovf" || s.label == "big_small") return false;
        if (s.label == "1w") o = {small(kA), small(kA + 1)};
        else {
          o = {randomValue(s.limbs, 9), randomValue(s.limbs, 9)};
          o[1].mag[0] ^= 1;
        }
        return true;
      };
      registerOp("compare", cmpOperands,
                 {{"mpz_inplace", MPZ_BODY(KEEP(mpz_cmp(v[0], v[1])))},
                  {"mpz_class", MPZXX_BODY(cmp(v[0], v[1]))},
                  {"cpp_int", CPPINT_BODY(v[0].compare(v[1]))},
                  {"engine_gmp", engineRunner([](const std::vector<WordArray>& w) {
                     KEEP(eg::bignat_compare(w[0].data(), w[1].data(), w[0].size()));
                   })},
                  {"engine_native", engineRunner([](const std::vector<WordArray>& w) {
                     KEEP(en::bignat_compare(w[0].data(), w[1].data(), w[0].size()));
                   })}},
                 16384);
    }

    auto single = [](const Shape& s, Operands& o) {
      if (s.label == "1w_ovf" || s.label == "big_small") return false;
      if (s.label == "1w") o = {small(-kOvfA)};
      else o = {randomValue(std::min<std::size_t>(s.limbs, 15), 10)};  // a finite Double
      return true;
    };
    registerOp("toDouble", single,
               {{"mpz_inplace", MPZ_BODY(KEEP(mpz_get_d(v[0])))},
                {"mpz_class", MPZXX_BODY(v[0].get_d())},
                {"cpp_int", CPPINT_BODY(v[0].convert_to<double>())},
                {"engine_gmp", [](const Operands& o) -> Runner {
                   if (o[0].mag.size() < 2) return {};
                   WordArray a = toWords(o[0]);
                   return loop([a]() { KEEP(eg::bignat_encode_double(a, 0)); });
                 }},
                {"engine_native", [](const Operands& o) -> Runner {
                   if (o[0].mag.size() < 2) return {};
                   WordArray a = toWords(o[0]);
                   return loop([a]() { KEEP(en::bignat_encode_double(a, 0)); });
                 }}},
               16);

    // Byte images: the magnitude written most significant byte first, and read back.
    auto image = [](const Shape& s, Operands& o) {
      if (s.label == "1w_ovf" || s.label == "big_small") return false;
      o = {s.label == "1w" ? small(kOvfA) : randomValue(s.limbs, 11)};
      return true;
    };
    registerOp("toBytes", image,
               // GMP's fastest export of these bytes: whole words, most significant
               // first, each big-endian (the operands' top bytes are not zero).
               {{"mpz_inplace", [](const Operands& o) -> Runner {
                   auto x = std::make_shared<Mpz>(o[0]);
                   auto buf = std::make_shared<std::vector<unsigned char>>(o[0].mag.size() * 8 + 8);
                   return loop([x, buf]() {
                     std::size_t count;
                     mpz_export(buf->data(), &count, 1, 8, 1, 0, x->z);
                     KEEP(count);
                   });
                 }},
#if ARDECK_BENCH_CPP_INT
                {"cpp_int", [](const Operands& o) -> Runner {
                   cpp_int x = toCppInt(o[0]);
                   auto buf = std::make_shared<std::vector<unsigned char>>(o[0].mag.size() * 8 + 8);
                   return loop([x, buf]() { KEEP(boost::multiprecision::export_bits(x, buf->data(), 8, true)); });
                 }},
#endif
               },
               16384);
    registerOp("fromBytes", image,
               {{"mpz_inplace", [](const Operands& o) -> Runner {
                   auto buf = std::make_shared<std::vector<unsigned char>>(o[0].mag.size() * 8);
                   Word n = integerToAddr(toInteger(o[0]), buf->data(), 1);
                   auto r = std::make_shared<Mpz>();
                   return loop([buf, n, r]() {
                     mpz_import(r->z, n / 8, 1, 8, 1, 0, buf->data());
                     benchmark::DoNotOptimize(r->z);
                   });
                 }},
#if ARDECK_BENCH_CPP_INT
                {"cpp_int", [](const Operands& o) -> Runner {
                   auto buf = std::make_shared<std::vector<unsigned char>>(o[0].mag.size() * 8);
                   Word n = integerToAddr(toInteger(o[0]), buf->data(), 1);
                   return loop([buf, n]() {
                     cpp_int r;
                     boost::multiprecision::import_bits(r, buf->data(), buf->data() + n, 8, true);
                     KEEP(r);
                   });
                 }},
#endif
               },
               16384);

    auto decimal = [](const Shape& s, Operands& o) {
      if (s.label == "1w_ovf" || s.label == "big_small") return false;
      o = {s.label == "1w" ? small(-kOvfA) : negated(randomValue(s.limbs, 12))};
      return true;
    };
    registerOp("show", decimal,
               {{"mpz_inplace", [](const Operands& o) -> Runner {
                   auto x = std::make_shared<Mpz>(o[0]);
                   auto buf = std::make_shared<std::vector<char>>(mpz_sizeinbase(x->z, 10) + 2);
                   return loop([x, buf]() { KEEP(mpz_get_str(buf->data(), 10, x->z)); });
                 }},
                {"mpz_class", MPZXX_BODY(v[0].get_str())},
                {"cpp_int", CPPINT_BODY(v[0].str())}},
               1024);

    // Growth of the engines alone from one word to 16384: operands of n words
    // (division: 2n by n words).
    const std::vector<Shape> growth = {{"1", 1},     {"4", 4},       {"16", 16},     {"64", 64},
                                       {"256", 256}, {"1024", 1024}, {"4096", 4096}, {"16384", 16384}};
    auto growthPairs = [](const Shape& s, Operands& o) {
      o = {randomValue(s.limbs, 21), randomValue(s.limbs, 22)};
      return true;
    };
    auto growthDivision = [](const Shape& s, Operands& o) {
      o = {randomValue(2 * s.limbs, 23), randomValue(s.limbs, 24)};
      return true;
    };
    registerImpls("mul_growth", growthPairs, GROWTH_BODIES(KEEP(produce(w[0].size() + w[1].size(), [&](MutableWordArray& r) {
                    E::bignat_mul(r, w[0], w[1]);
                  }))),
                  16384, growth);
    registerImpls("quotRem_growth", growthDivision, GROWTH_BODIES({
                    std::size_t na = w[0].size(), nb = w[1].size();
                    MutableWordArray q = newWordArray(na - nb + 1);
                    if (nb == 1) {
                      KEEP(E::bignat_quotrem_word(q, w[0], w[1][0]));
                    } else {
                      MutableWordArray r = newWordArray(nb);
                      E::bignat_quotrem(q, r, w[0], w[1]);
                      mwaTrimZeroes(r);
                      KEEP(std::move(r).freeze());
                    }
                    mwaTrimZeroes(q);
                    KEEP(std::move(q).freeze());
                  }),
                  16384, growth);
    registerImpls("gcd_growth", growthPairs, GROWTH_BODIES({
                    if (w[0].size() == 1) KEEP(E::bignat_gcd_word_word(w[0][0], w[1][0]));
                    else KEEP(produce(w[1].size(), [&](MutableWordArray& r) { E::bignat_gcd(r, w[0], w[1]); }));
                  }),
                  16384, growth);
    registerImpls("gcdExt_growth", growthPairs,
                  {{"engine_gmp", gcdeRunner(&eg::integer_gcde, 1)},
                   {"engine_native", gcdeRunner(&en::integer_gcde, 1)}},
                  16384, growth);
  }
};

const Registrar registrar;

}  // namespace
