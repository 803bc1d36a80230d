/*
 * Reads thread (TSO) and stack records out of raw memory at fixed byte offsets and turns their
 * numeric codes into typed values. A code without a known meaning is kept in an unknown value
 * instead of being rejected. Both namespaces share the same readers and differ in the shift they
 * pass, which is 16 bytes when profiling is enabled.
 */
#include "tolmer/ffi_closures.hpp"

#include <array>
#include <cstring>

namespace tolmer {

// Codes 1 to 4 become 0 to 3, so 3 gives 2; the rest keep their raw value.
WhatNext parseWhatNext(Word16 v) {
  if (v >= 1 && v <= 4) return WhatNext(static_cast<std::size_t>(v - 1));
  return WhatNextUnknownValue(v);
}

// The numbering has a gap: 8 and 9 end up as unknown values.
WhyBlocked parseWhyBlocked(Word16 v) {
  switch (v) {
    case 0: return NotBlocked;
    case 1: return BlockedOnMVar;
    case 2: return BlockedOnBlackHole;
    case 3: return BlockedOnRead;
    case 4: return BlockedOnWrite;
    case 5: return BlockedOnDelay;
    case 6: return BlockedOnSTM;
    case 7: return BlockedOnDoProc;
    case 10: return BlockedOnCCall;
    case 11: return BlockedOnCCall_Interruptible;
    case 12: return BlockedOnMsgThrowTo;
    case 13: return ThreadMigrating;
    case 14: return BlockedOnMVarRead;
    default: return WhyBlockedUnknownValue(v);
  }
}

// Each recognised bit is cleared once recorded, so what remains at the end is exactly the unknown
// part, reported as one entry. 0x22 gives TsoLocked and an unknown 0x20; zero gives an empty list.
std::vector<TsoFlags> parseTsoFlags(Word32 w) {
  static constexpr std::array<std::pair<Word32, TsoFlags::Tag>, 7> kBits = {{
      {0x2, TsoFlags::TsoLocked}, {0x4, TsoFlags::TsoBlockx}, {0x8, TsoFlags::TsoInterruptible},
      {0x10, TsoFlags::TsoStoppedOnBreakpoint}, {0x40, TsoFlags::TsoMarked}, {0x80, TsoFlags::TsoSqueezed},
      {0x100, TsoFlags::TsoAllocLimit}}};
  std::vector<TsoFlags> out;
  for (auto [bit, tag] : kBits) {
    if (isSet(bit, w)) {
      out.emplace_back(tag);
      w = unset(bit, w);
    }
  }
  if (w != 0) out.push_back(TsoFlagsUnknownValue(w));
  return out;
}

namespace {

template <class T>
T load(const void* base, std::size_t off) {
  T v;
  // Copying the bytes works at unaligned addresses too, where dereferencing a cast pointer would
  // be undefined.
  std::memcpy(&v, static_cast<const std::byte*>(base) + off, sizeof v);
  return v;
}

TSOFields peekTso(const void* p, std::size_t shift) {
  TSOFields f;
  f.tso_what_next = parseWhatNext(load<Word16>(p, 32 + shift));
  f.tso_flags = parseTsoFlags(load<Word32>(p, 36 + shift));
  f.tso_why_blocked = parseWhyBlocked(load<Word16>(p, 40 + shift));
  f.tso_threadId = load<Word64>(p, 56 + shift);
  f.tso_saved_errno = load<Word32>(p, 64 + shift);
  f.tso_dirty = load<Word32>(p, 68 + shift);
  f.tso_alloc_limit = load<Int64>(p, 120 + shift);
  f.tso_tot_stack_size = load<Word32>(p, 128 + shift);
  return f;
}

StackFields peekStack(const void* p, std::size_t shift) {
  return StackFields{load<Word32>(p, 8 + shift), load<Word8>(p, 12 + shift), load<Word8>(p, 13 + shift),
                     Addr{load<std::uintptr_t>(p, 16 + shift)}};
}

}  // namespace

namespace ffi_closures_profiling_disabled {
TSOFields peekTSOFields(const ProfReader&, const void* tso) { return peekTso(tso, 0); }
StackFields peekStackFields(const void* stack) { return peekStack(stack, 0); }
}  // namespace ffi_closures_profiling_disabled

namespace ffi_closures_profiling_enabled {
TSOFields peekTSOFields(const ProfReader&, const void* tso) { return peekTso(tso, 16); }
StackFields peekStackFields(const void* stack) { return peekStack(stack, 16); }
}  // namespace ffi_closures_profiling_enabled

}  // namespace tolmer
