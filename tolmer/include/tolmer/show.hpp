#pragma once
// The leaves of Tolmer's records come from the standard display
// (lumo/show.hpp); this header brings it into the namespace beside the word
// types and adds the deferred values that some fields hold.
//
//   std::string s;
//   tolmer::showsPrec(s, 0, std::string("a\"b"));   // "\"a\\\"b\""
//   tolmer::showsPrec(s, 11, std::int64_t{-5});     // "(-5)"
//   tolmer::showWord64(s, 0, Word64{7});            // "7", through the Integer display
//
//   value                 prec 0                 prec 11
//   std::uint64_t 7       7                      7
//   std::int64_t -5       -5                     (-5)
//   0.1                   0.1                    0.1
//   12345678.0            1.2345678e7            1.2345678e7
//   Addr{0x10}            0x0000000000000010     0x0000000000000010
//   "é1"                  "\233\&1"              "\233\&1"
#include <concepts>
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
#include "lumo/show.hpp"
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
using Addr = lumo::Addr;

// Numbers, strings, addresses, Maybe and lists display as everywhere else.
using lumo::showsPrec;
using lumo::show;

// Word64 and Int64 fields print through the arbitrary-precision Integer.
inline void showWord64(std::string& out, int prec, Word64 v) {
  ardeck::showsPrec(out, prec, ardeck::integerFromWord64(v));
}
inline void showInt64(std::string& out, int prec, Int64 v) {
  ardeck::showsPrec(out, prec, ardeck::integerFromInt64(v));
}

template <class T>
std::string showList(const std::vector<T>& v) {
  return lumo::show(v);
}

// A value that is either ready or computed when first read.  A computation
// that fails fails again at every read; a successful one runs once.  Copies
// share the one computation.
template <class T>
class Deferred {
 public:
  Deferred() : value_{} {}
  Deferred(T ready) : value_(std::move(ready)) {}  // NOLINT: a ready value converts implicitly
  static Deferred lazy(std::function<T()> compute) {
    Deferred d;
    d.lazy_ = std::make_shared<Lazy>(std::move(compute));
    return d;
  }

  const T& get() const {
    if (!lazy_) return value_;
    return lazy_->force();
  }
  bool ready() const noexcept { return !lazy_; }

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
  // A ready value is held as it is (and lazy_ is empty), so that moving and
  // dropping one costs no more than its value's.
  T value_;
  std::shared_ptr<Lazy> lazy_;
};

// Two deferred values are equal when their values are (both computed).
template <class T>
  requires std::equality_comparable<T>
bool operator==(const Deferred<T>& a, const Deferred<T>& b) {
  return a.get() == b.get();
}

// A deferred field prints its value, computing it first.
template <class T>
void showsPrec(std::string& out, int prec, const Deferred<T>& d) {
  showsPrec(out, prec, d.get());
}

}  // namespace tolmer
