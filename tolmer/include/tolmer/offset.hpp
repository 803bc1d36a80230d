#pragma once
// Offsets into the runtime's frames and objects, in words or in bytes: each
// is a distinct type that behaves as the Int it holds (equality, ordering,
// arithmetic that wraps around, enumeration and integer division) and
// displays as that number.
//
//   using tolmer::stack::wordOffset;
//   wordOffset(7) + wordOffset(1);                      // wordOffset(8)
//   div(wordOffset(-7), wordOffset(2));                 // wordOffset(-4)
//   quot(wordOffset(-7), wordOffset(2));                // wordOffset(-3)
//   for (WordOffset o : enumFromThenTo(wordOffset(1), wordOffset(3), wordOffset(8))) ...   // 1, 3, 5, 7
//
//   operation                        failure
//   quot, rem, div, mod by 0         lumo::DivideByZero
//   quot, div of minBound by -1      lumo::Overflow (rem and mod give 0)
//   succ of maxBound, pred of minBound  lumo::ErrorCall, as Int's
//
// The enumerations are lazy ranges, so enumFrom and a step of 0 (endless, as
// in the language) cost nothing until iterated.
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "lumo/exceptions.hpp"
#include "tolmer/show.hpp"

namespace tolmer::stack {

template <class O>
class Enumeration;

// The operations shared by the offset types, over the Int they hold.
template <class Self>
struct Offset {
  Int value = 0;

  static constexpr Int kMin = std::numeric_limits<Int>::min();
  static constexpr Int kMax = std::numeric_limits<Int>::max();
  static constexpr Self of(Int v) {
    Self s{};
    s.value = v;
    return s;
  }
  // The language's Int wraps around on overflow.
  static constexpr Self wrapped(std::uint64_t v) { return of(static_cast<Int>(v)); }
  static constexpr std::uint64_t bits(Self a) { return static_cast<std::uint64_t>(a.value); }

  friend constexpr bool operator==(const Self& a, const Self& b) { return a.value == b.value; }
  friend constexpr auto operator<=>(const Self& a, const Self& b) { return a.value <=> b.value; }

  friend constexpr Self operator+(Self a, Self b) { return wrapped(bits(a) + bits(b)); }
  friend constexpr Self operator-(Self a, Self b) { return wrapped(bits(a) - bits(b)); }
  friend constexpr Self operator*(Self a, Self b) { return wrapped(bits(a) * bits(b)); }
  friend constexpr Self operator-(Self a) { return wrapped(0 - bits(a)); }
  friend constexpr Self negate(Self a) { return -a; }
  friend constexpr Self abs(Self a) { return a.value < 0 ? -a : a; }
  friend constexpr Self signum(Self a) { return of((a.value > 0) - (a.value < 0)); }

  // Truncating (quot, rem) and flooring (div, mod) division.
  friend Self quot(Self a, Self b) {
    checkDivisor(a, b, true);
    return b.value == -1 ? -a : of(a.value / b.value);
  }
  friend Self rem(Self a, Self b) {
    checkDivisor(a, b, false);
    return b.value == -1 ? of(0) : of(a.value % b.value);
  }
  friend Self div(Self a, Self b) {
    checkDivisor(a, b, true);
    if (b.value == -1) return -a;
    Int q = a.value / b.value;
    if ((a.value % b.value != 0) && ((a.value < 0) != (b.value < 0))) --q;
    return of(q);
  }
  friend Self mod(Self a, Self b) {
    checkDivisor(a, b, false);
    if (b.value == -1) return of(0);
    Int r = a.value % b.value;
    if (r != 0 && ((r < 0) != (b.value < 0))) r += b.value;
    return of(r);
  }
  friend std::pair<Self, Self> quotRem(Self a, Self b) { return {quot(a, b), rem(a, b)}; }
  friend std::pair<Self, Self> divMod(Self a, Self b) { return {div(a, b), mod(a, b)}; }
  friend Self operator/(Self a, Self b) { return quot(a, b); }
  friend Self operator%(Self a, Self b) { return rem(a, b); }

  friend Self succ(Self a) {
    if (a.value == kMax) throw lumo::ErrorCall("Prelude.Enum.succ{Int}: tried to take `succ' of maxBound");
    return of(a.value + 1);
  }
  friend Self pred(Self a) {
    if (a.value == kMin) throw lumo::ErrorCall("Prelude.Enum.pred{Int}: tried to take `pred' of minBound");
    return of(a.value - 1);
  }
  friend constexpr Int fromEnum(Self a) { return a.value; }
  friend Enumeration<Self> enumFrom(Self a) { return Enumeration<Self>(a.value, 1, kMax); }
  friend Enumeration<Self> enumFromTo(Self a, Self last) { return Enumeration<Self>(a.value, 1, last.value); }
  friend Enumeration<Self> enumFromThen(Self a, Self then) {
    bool up = then.value >= a.value;
    return Enumeration<Self>(a.value, static_cast<__int128>(then.value) - a.value, up ? kMax : kMin);
  }
  friend Enumeration<Self> enumFromThenTo(Self a, Self then, Self last) {
    return Enumeration<Self>(a.value, static_cast<__int128>(then.value) - a.value, last.value);
  }

  friend void showsPrec(std::string& out, int prec, Self o) { tolmer::showsPrec(out, prec, o.value); }

 private:
  static void checkDivisor(Self a, Self b, bool overflows) {
    if (b.value == 0) throw lumo::DivideByZero();
    if (overflows && b.value == -1 && a.value == kMin) throw lumo::Overflow();
  }
};

// The offset numbered n (the enumeration's toEnum).
template <class O>
constexpr O toEnum(Int n) { return O::of(n); }

// The values from `first` in steps of `step` up to (or, for a negative step,
// down to) `last` inclusive; a step of 0 repeats `first` without end unless
// `last` lies below it.
template <class O>
class Enumeration {
 public:
  constexpr Enumeration(Int first, __int128 step, Int last) : first_(first), step_(step) {
    if (step > 0) count_ = last < first ? 0 : (static_cast<unsigned __int128>(static_cast<__int128>(last) - first)) / step + 1;
    else if (step < 0) count_ = last > first ? 0 : (static_cast<unsigned __int128>(static_cast<__int128>(first) - last)) / -step + 1;
    else endless_ = last >= first;
  }

  class iterator {
   public:
    using value_type = O;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    constexpr O operator*() const { return O::of(static_cast<Int>(value_)); }
    constexpr iterator& operator++() {
      if (!endless_) --left_;
      if (endless_ || left_ > 0) value_ += step_;
      return *this;
    }
    constexpr iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend constexpr bool operator==(const iterator& i, std::default_sentinel_t) { return !i.endless_ && i.left_ == 0; }

   private:
    friend class Enumeration;
    constexpr iterator(__int128 value, __int128 step, unsigned __int128 left, bool endless)
        : value_(value), step_(step), left_(left), endless_(endless) {}
    __int128 value_ = 0;
    __int128 step_ = 0;
    unsigned __int128 left_ = 0;
    bool endless_ = false;
  };

  constexpr iterator begin() const { return iterator(first_, step_, count_, endless_); }
  constexpr std::default_sentinel_t end() const { return {}; }
  constexpr bool empty() const { return !endless_ && count_ == 0; }
  constexpr bool endless() const { return endless_; }
  // The number of values of a range that ends (up to 2^64).
  constexpr unsigned __int128 size() const { return count_; }

 private:
  Int first_;
  __int128 step_;
  unsigned __int128 count_ = 0;
  bool endless_ = false;
};

struct WordOffset : Offset<WordOffset> {
  constexpr Int offsetInWords() const { return value; }
};
struct ByteOffset : Offset<ByteOffset> {
  constexpr Int offsetInBytes() const { return value; }
};
constexpr WordOffset wordOffset(Int v) { return WordOffset::of(v); }
constexpr ByteOffset byteOffset(Int v) { return ByteOffset::of(v); }

}  // namespace tolmer::stack
