#pragma once
// The enumerations of the closure model: the type of an unboxed value, and a
// thread's state, blocking reason and flags, each of the last three with an
// alternative that holds a runtime value outside the known set.
//
//   tolmer::show(tolmer::NotBlocked);                       // "NotBlocked"
//   std::string s;
//   tolmer::showsPrec(s, 11, tolmer::WhyBlockedUnknownValue(8));
//                                                           // "(WhyBlockedUnknownValue 8)"
//   tolmer::WhatNextUnknownValue(0) > tolmer::ThreadComplete;   // true
//
// Values order by their position in the type; two held values compare as
// unsigned numbers, so a held-value alternative sorts after every named one.
// The held value may be computed when first read.
#include <array>
#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lumo/enum.hpp"
#include "tolmer/closure_types.hpp"
#include "tolmer/export.hpp"
#include "tolmer/show.hpp"

namespace tolmer {

inline constexpr std::string_view kClosuresModule = "OLVEX.Exts.Heap.Closures";

enum class PrimType : std::uint8_t { PInt, PWord, PInt64, PWord64, PAddr, PFloat, PDouble };
LUMO_ENUM(PrimType, PInt, PWord, PInt64, PWord64, PAddr, PFloat, PDouble)
inline std::string_view primTypeName(PrimType t) noexcept { return lumo::enumName(t); }

// The generic view of an enumeration: the description of its type, and a
// value as the position of its alternative together with the field of a
// held-value alternative (PrimType's alternatives have no field).
//
//   EnumDatatype<WhyBlocked>::kName          "WhyBlocked"
//   EnumDatatype<PrimType>::kNames[6]        "PDouble"
//   from(PDouble)                            6
//   from(TsoFlagsUnknownValue(7))            {7, 7}
//   to<PrimType>(9)                          EnumRangeError
template <class E>
struct EnumDatatype;
template <>
struct EnumDatatype<PrimType> {
  static constexpr std::string_view kName = lumo::enumTable<PrimType>.type;
  static constexpr std::string_view kModule = kClosuresModule;
  static constexpr auto kNames = lumo::enumTable<PrimType>.names;
};
constexpr std::size_t from(PrimType t) noexcept { return static_cast<std::size_t>(t); }
template <class E>
  requires std::same_as<E, PrimType>
PrimType to(std::size_t position) {
  return lumo::toEnum<PrimType>(static_cast<std::int64_t>(position));
}
inline constexpr PrimType PInt = PrimType::PInt, PWord = PrimType::PWord, PInt64 = PrimType::PInt64,
                          PWord64 = PrimType::PWord64, PAddr = PrimType::PAddr, PFloat = PrimType::PFloat,
                          PDouble = PrimType::PDouble;

// An enumeration whose last alternative (position N-1) holds a value of H;
// the names are those of the LUMO_ENUM table of Self::Tag.
template <class Self, class H, std::size_t N>
class HeldEnum {
 public:
  using Held = H;
  static constexpr std::size_t kAlternatives = N;
  static constexpr std::string_view kModule = kClosuresModule;

  // The alternative at `position`; past the last one, EnumRangeError.
  explicit HeldEnum(std::size_t position) : pos_(checked(position)) {}
  static Self unknownValue(Deferred<H> v) {
    Self s(N - 1);
    s.held_ = std::move(v);
    return s;
  }
  // The position of the alternative (Self::Tag).
  std::size_t position() const noexcept { return pos_; }
  bool isUnknownValue() const noexcept { return pos_ == N - 1; }
  // The held value of the last alternative (computed now if deferred).
  H held() const { return held_.get(); }

  friend bool operator==(const Self& a, const Self& b) {
    return a.pos_ == b.pos_ && (!a.isUnknownValue() || a.held() == b.held());
  }
  friend std::strong_ordering operator<=>(const Self& a, const Self& b) {
    if (a.pos_ != b.pos_) return a.pos_ <=> b.pos_;
    if (!a.isUnknownValue()) return std::strong_ordering::equal;
    return a.held() <=> b.held();
  }
  friend void showsPrec(std::string& out, int prec, const Self& v) {
    const std::string_view name = lumo::enumName(static_cast<typename Self::Tag>(v.pos_));
    if (!v.isUnknownValue()) { out += name; return; }
    lumo::showConstructor(out, prec, name, std::uint64_t{v.held()});
  }
  // The generic view: the alternative's position and, for the last one, its field.
  friend std::pair<std::size_t, std::optional<H>> from(const Self& v) {
    if (v.isUnknownValue()) return {v.pos_, v.held()};
    return {v.pos_, std::nullopt};
  }

 private:
  static std::uint8_t checked(std::size_t position) {
    if (position >= N) throw EnumRangeError(Self::kName, static_cast<std::int64_t>(position), 0, N - 1);
    return static_cast<std::uint8_t>(position);
  }
  std::uint8_t pos_;
  Deferred<H> held_;
};

class WhatNext : public HeldEnum<WhatNext, Word16, 5> {
 public:
  enum Tag : std::uint8_t { ThreadRunOLVEX, ThreadInterpret, ThreadKilled, ThreadComplete, WhatNextUnknownValue };
  static constexpr std::string_view kName = "WhatNext";
  using HeldEnum::HeldEnum;
  Tag tag() const noexcept { return static_cast<Tag>(position()); }
};
LUMO_ENUM(WhatNext::Tag, ThreadRunOLVEX, ThreadInterpret, ThreadKilled, ThreadComplete, WhatNextUnknownValue)
static_assert(lumo::enumCount<WhatNext::Tag> == WhatNext::kAlternatives);

class WhyBlocked : public HeldEnum<WhyBlocked, Word16, 14> {
 public:
  enum Tag : std::uint8_t {
    NotBlocked, BlockedOnMVar, BlockedOnMVarRead, BlockedOnBlackHole, BlockedOnRead, BlockedOnWrite,
    BlockedOnDelay, BlockedOnSTM, BlockedOnDoProc, BlockedOnCCall, BlockedOnCCall_Interruptible,
    BlockedOnMsgThrowTo, ThreadMigrating, WhyBlockedUnknownValue
  };
  static constexpr std::string_view kName = "WhyBlocked";
  using HeldEnum::HeldEnum;
  Tag tag() const noexcept { return static_cast<Tag>(position()); }
};
LUMO_ENUM(WhyBlocked::Tag, NotBlocked, BlockedOnMVar, BlockedOnMVarRead, BlockedOnBlackHole, BlockedOnRead,
          BlockedOnWrite, BlockedOnDelay, BlockedOnSTM, BlockedOnDoProc, BlockedOnCCall,
          BlockedOnCCall_Interruptible, BlockedOnMsgThrowTo, ThreadMigrating, WhyBlockedUnknownValue)
static_assert(lumo::enumCount<WhyBlocked::Tag> == WhyBlocked::kAlternatives);

class TsoFlags : public HeldEnum<TsoFlags, Word32, 8> {
 public:
  enum Tag : std::uint8_t {
    TsoLocked, TsoBlockx, TsoInterruptible, TsoStoppedOnBreakpoint, TsoMarked, TsoSqueezed, TsoAllocLimit,
    TsoFlagsUnknownValue
  };
  static constexpr std::string_view kName = "TsoFlags";
  using HeldEnum::HeldEnum;
  Tag tag() const noexcept { return static_cast<Tag>(position()); }
};
LUMO_ENUM(TsoFlags::Tag, TsoLocked, TsoBlockx, TsoInterruptible, TsoStoppedOnBreakpoint, TsoMarked, TsoSqueezed,
          TsoAllocLimit, TsoFlagsUnknownValue)
static_assert(lumo::enumCount<TsoFlags::Tag> == TsoFlags::kAlternatives);

template <class E>
  requires requires { E::kAlternatives; }
struct EnumDatatype<E> {
  static constexpr std::string_view kName = E::kName;
  static constexpr std::string_view kModule = E::kModule;
  static constexpr auto kNames = lumo::enumTable<typename E::Tag>.names;
};

// The value of a generic view: a position past the last alternative is the
// enumeration's range error, and only the held-value alternative (the last)
// carries a field.
template <class E>
E toHeldEnum(const std::pair<std::size_t, std::optional<typename E::Held>>& rep) {
  constexpr std::size_t last = E::kAlternatives - 1;
  if (rep.first > last)
    throw EnumRangeError(E::kName, static_cast<std::int64_t>(rep.first), 0, static_cast<std::int64_t>(last));
  if ((rep.first == last) != rep.second.has_value())
    throw lumo::ErrorCall(std::string(E::kName) + ": the generic view of " + std::string(EnumDatatype<E>::kNames[rep.first]) +
                          (rep.second ? " holds a field it does not have" : " lacks its field"));
  if (rep.second) return E::unknownValue(*rep.second);
  return E(rep.first);
}
template <class E>
  requires requires { E::kAlternatives; }
E to(const std::pair<std::size_t, std::optional<typename E::Held>>& rep) {
  return toHeldEnum<E>(rep);
}

// The named alternatives as values.
inline const WhatNext ThreadRunOLVEX{WhatNext::ThreadRunOLVEX}, ThreadInterpret{WhatNext::ThreadInterpret},
    ThreadKilled{WhatNext::ThreadKilled}, ThreadComplete{WhatNext::ThreadComplete};
inline const WhyBlocked NotBlocked{WhyBlocked::NotBlocked}, BlockedOnMVar{WhyBlocked::BlockedOnMVar},
    BlockedOnMVarRead{WhyBlocked::BlockedOnMVarRead}, BlockedOnBlackHole{WhyBlocked::BlockedOnBlackHole},
    BlockedOnRead{WhyBlocked::BlockedOnRead}, BlockedOnWrite{WhyBlocked::BlockedOnWrite},
    BlockedOnDelay{WhyBlocked::BlockedOnDelay}, BlockedOnSTM{WhyBlocked::BlockedOnSTM},
    BlockedOnDoProc{WhyBlocked::BlockedOnDoProc}, BlockedOnCCall{WhyBlocked::BlockedOnCCall},
    BlockedOnCCall_Interruptible{WhyBlocked::BlockedOnCCall_Interruptible},
    BlockedOnMsgThrowTo{WhyBlocked::BlockedOnMsgThrowTo}, ThreadMigrating{WhyBlocked::ThreadMigrating};
inline const TsoFlags TsoLocked{TsoFlags::TsoLocked}, TsoBlockx{TsoFlags::TsoBlockx},
    TsoInterruptible{TsoFlags::TsoInterruptible}, TsoStoppedOnBreakpoint{TsoFlags::TsoStoppedOnBreakpoint},
    TsoMarked{TsoFlags::TsoMarked}, TsoSqueezed{TsoFlags::TsoSqueezed}, TsoAllocLimit{TsoFlags::TsoAllocLimit};
inline WhatNext WhatNextUnknownValue(Deferred<Word16> v) { return WhatNext::unknownValue(std::move(v)); }
inline WhyBlocked WhyBlockedUnknownValue(Deferred<Word16> v) { return WhyBlocked::unknownValue(std::move(v)); }
inline TsoFlags TsoFlagsUnknownValue(Deferred<Word32> v) { return TsoFlags::unknownValue(std::move(v)); }

}  // namespace tolmer
