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
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tolmer/export.hpp"
#include "tolmer/show.hpp"

namespace tolmer {

enum class PrimType : std::uint8_t { PInt, PWord, PInt64, PWord64, PAddr, PFloat, PDouble };
TOLMER_API std::string_view primTypeName(PrimType t) noexcept;
inline void showsPrec(std::string& out, int, PrimType t) { out += primTypeName(t); }
inline constexpr PrimType PInt = PrimType::PInt, PWord = PrimType::PWord, PInt64 = PrimType::PInt64,
                          PWord64 = PrimType::PWord64, PAddr = PrimType::PAddr, PFloat = PrimType::PFloat,
                          PDouble = PrimType::PDouble;

// An enumeration whose last alternative (position N-1) holds a value of H.
template <class Self, class H, std::size_t N>
class HeldEnum {
 public:
  using Held = H;
  static constexpr std::size_t kAlternatives = N;

  explicit HeldEnum(std::size_t position) : pos_(static_cast<std::uint8_t>(position)) {}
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
    if (!v.isUnknownValue()) { out += Self::kNames[v.pos_]; return; }
    lumo::showConstructor(out, prec, Self::kNames[N - 1], std::uint64_t{v.held()});
  }
  // The generic view: the alternative's position and, for the last one, its field.
  friend std::pair<std::size_t, std::optional<H>> from(const Self& v) {
    if (v.isUnknownValue()) return {v.pos_, v.held()};
    return {v.pos_, std::nullopt};
  }

 private:
  std::uint8_t pos_;
  Deferred<H> held_;
};

class WhatNext : public HeldEnum<WhatNext, Word16, 5> {
 public:
  enum Tag : std::uint8_t { ThreadRunOLVEX, ThreadInterpret, ThreadKilled, ThreadComplete, WhatNextUnknownValue };
  static constexpr std::array<std::string_view, 5> kNames = {
      "ThreadRunOLVEX", "ThreadInterpret", "ThreadKilled", "ThreadComplete", "WhatNextUnknownValue"};
  using HeldEnum::HeldEnum;
  Tag tag() const noexcept { return static_cast<Tag>(position()); }
};

class WhyBlocked : public HeldEnum<WhyBlocked, Word16, 14> {
 public:
  enum Tag : std::uint8_t {
    NotBlocked, BlockedOnMVar, BlockedOnMVarRead, BlockedOnBlackHole, BlockedOnRead, BlockedOnWrite,
    BlockedOnDelay, BlockedOnSTM, BlockedOnDoProc, BlockedOnCCall, BlockedOnCCall_Interruptible,
    BlockedOnMsgThrowTo, ThreadMigrating, WhyBlockedUnknownValue
  };
  static constexpr std::array<std::string_view, 14> kNames = {
      "NotBlocked", "BlockedOnMVar", "BlockedOnMVarRead", "BlockedOnBlackHole", "BlockedOnRead",
      "BlockedOnWrite", "BlockedOnDelay", "BlockedOnSTM", "BlockedOnDoProc", "BlockedOnCCall",
      "BlockedOnCCall_Interruptible", "BlockedOnMsgThrowTo", "ThreadMigrating", "WhyBlockedUnknownValue"};
  using HeldEnum::HeldEnum;
  Tag tag() const noexcept { return static_cast<Tag>(position()); }
};

class TsoFlags : public HeldEnum<TsoFlags, Word32, 8> {
 public:
  enum Tag : std::uint8_t {
    TsoLocked, TsoBlockx, TsoInterruptible, TsoStoppedOnBreakpoint, TsoMarked, TsoSqueezed, TsoAllocLimit,
    TsoFlagsUnknownValue
  };
  static constexpr std::array<std::string_view, 8> kNames = {
      "TsoLocked", "TsoBlockx", "TsoInterruptible", "TsoStoppedOnBreakpoint", "TsoMarked", "TsoSqueezed",
      "TsoAllocLimit", "TsoFlagsUnknownValue"};
  using HeldEnum::HeldEnum;
  Tag tag() const noexcept { return static_cast<Tag>(position()); }
};

template <class E>
E toHeldEnum(const std::pair<std::size_t, std::optional<typename E::Held>>& rep) {
  if (rep.second) return E::unknownValue(*rep.second);
  return E(rep.first);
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
