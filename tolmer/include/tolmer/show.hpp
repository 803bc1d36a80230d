#pragma once
// The display of the leaves of Tolmer's records, in the language's syntax, and
// the deferred values that some fields hold.
//
//   std::string s;
//   tolmer::showsPrec(s, 0, std::string("a\"b"));   // "\"a\\\"b\""
//   tolmer::showsPrec(s, 11, std::int64_t{-5});     // "(-5)"
//   tolmer::showsPrec(s, 0, 2.5);                   // "2.5"
//   tolmer::showsPrec(s, 0, 1.0e-2);                // "1.0e-2"
//
// Every showsPrec appends to `out`; a negative number is put in parentheses
// only when the precedence is above 6.
//
//   value                 prec 0                 prec 11
//   std::uint64_t 7       7                      7
//   std::int64_t -5       -5                     (-5)
//   0.1                   0.1                    0.1
//   12345678.0            1.2345678e7            1.2345678e7
//   Addr{0x10}            0x0000000000000010     0x0000000000000010
//   "é1"                  "\233\&1"              "\233\&1"
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ardeck/integer.hpp"
#include "tolmer/export.hpp"

namespace tolmer {

using Word = std::uint64_t;
using Word8 = std::uint8_t;
using Word16 = std::uint16_t;
using Word32 = std::uint32_t;
using Word64 = std::uint64_t;
using Int = std::int64_t;
using Int64 = std::int64_t;

// A machine address held as a value (the language's pointer type).
struct Addr {
  std::uintptr_t value = 0;
  friend auto operator<=>(const Addr&, const Addr&) = default;
};

TOLMER_API void showsPrec(std::string& out, int prec, std::int64_t v);
TOLMER_API void showsPrec(std::string& out, int prec, std::uint64_t v);
inline void showsPrec(std::string& out, int, std::uint32_t v) { showsPrec(out, 0, std::uint64_t{v}); }
inline void showsPrec(std::string& out, int, std::uint16_t v) { showsPrec(out, 0, std::uint64_t{v}); }
inline void showsPrec(std::string& out, int, std::uint8_t v) { showsPrec(out, 0, std::uint64_t{v}); }
inline void showsPrec(std::string& out, int, bool v) { out += v ? "True" : "False"; }
TOLMER_API void showsPrec(std::string& out, int prec, double v);
TOLMER_API void showsPrec(std::string& out, int prec, float v);
TOLMER_API void showsPrec(std::string& out, int prec, Addr v);
// A string literal; `s` holds UTF-8.
TOLMER_API void showsPrec(std::string& out, int prec, std::string_view s);
inline void showsPrec(std::string& out, int prec, const std::string& s) {
  showsPrec(out, prec, std::string_view(s));
}
inline void showsPrec(std::string& out, int prec, const char* s) {
  showsPrec(out, prec, std::string_view(s));
}

// Word64 and Int64 fields print through the arbitrary-precision Integer.
inline void showWord64(std::string& out, int prec, Word64 v) {
  ardeck::showsPrec(out, prec, ardeck::integerFromWord64(v));
}
inline void showInt64(std::string& out, int prec, Int64 v) {
  ardeck::showsPrec(out, prec, ardeck::integerFromInt64(v));
}

// "Nothing", or "Just " and the value at precedence 11 (whole text in
// parentheses at precedence 11 or more).
template <class T, class Show>
void showOptional(std::string& out, int prec, const std::optional<T>& v, Show show) {
  if (!v) { out += "Nothing"; return; }
  if (prec >= 11) out += '(';
  out += "Just ";
  show(out, 11, *v);
  if (prec >= 11) out += ')';
}
template <class T>
void showsPrec(std::string& out, int prec, const std::optional<T>& v) {
  showOptional(out, prec, v, [](std::string& o, int p, const T& x) { showsPrec(o, p, x); });
}

// "[a,b,c]", every element at precedence 0.
template <class Range, class Show>
void showListWith(std::string& out, const Range& r, Show show) {
  out += '[';
  bool first = true;
  for (const auto& x : r) {
    if (!first) out += ',';
    first = false;
    show(out, 0, x);
  }
  out += ']';
}
template <class T>
void showsPrec(std::string& out, int, const std::vector<T>& v) {
  showListWith(out, v, [](std::string& o, int p, const T& x) { showsPrec(o, p, x); });
}

// The printed form at precedence 0 of anything with a showsPrec.
template <class T>
std::string show(const T& v) {
  std::string s;
  showsPrec(s, 0, v);
  return s;
}
template <class T>
std::string showList(const std::vector<T>& v) {
  std::string s;
  showsPrec(s, 0, v);
  return s;
}

// A value that is either ready or computed when first read.  A computation
// that fails fails again at every read; a successful one runs once.  Copies
// share the one computation.
template <class T>
class Deferred {
 public:
  Deferred() : v_(T{}) {}
  Deferred(T ready) : v_(std::move(ready)) {}  // NOLINT: a ready value converts implicitly
  static Deferred lazy(std::function<T()> compute) {
    Deferred d;
    d.v_ = std::make_shared<Lazy>(std::move(compute));
    return d;
  }

  const T& get() const {
    if (auto* p = std::get_if<T>(&v_)) return *p;
    return std::get<std::shared_ptr<Lazy>>(v_)->force();
  }
  bool ready() const noexcept { return std::holds_alternative<T>(v_); }

 private:
  struct Lazy {
    explicit Lazy(std::function<T()> f) : compute(std::move(f)) {}
    const T& force() {
      std::lock_guard<std::mutex> lock(m);
      if (!value) {
        try {
          value.emplace(compute());
        } catch (...) {
          // Left unset: the next read computes again and fails again.
          throw;
        }
      }
      return *value;
    }
    std::mutex m;
    std::function<T()> compute;
    std::optional<T> value;
  };
  std::variant<T, std::shared_ptr<Lazy>> v_;
};

// A deferred field prints its value, computing it first.
template <class T>
void showsPrec(std::string& out, int prec, const Deferred<T>& d) {
  showsPrec(out, prec, d.get());
}

}  // namespace tolmer
