#pragma once
// The closure decoder: turns a heap object of the running program into a
// GenClosure whose references are Boxes, and an unboxed machine value into
// the matching primitive record.
//
//   tolmer::Closure c = tolmer::getBoxedClosureData(tolmer::asBox(ref));
//   for (const tolmer::Box& b : tolmer::allClosures(c)) { /* decode further */ }
//   tolmer::getClosureData(2.5);   // DoubleClosure {ptipe = PDouble, doubleVal = 2.5}
//
// Thread and stack objects decode only from a copy, through
// getClosureDataFromHeapRep; on the boxed road they are UnsupportedClosure.
// A malformed object fails with lumo::UserError, whose message begins
// "Expected "; states that correct use cannot reach are lumo::ErrorCall with
// a call site.
//
//   description            package   module   name
//   pkg-1.0:A.B.Con        pkg-1.0   A.B      Con
//   pkg:A.B.:+             pkg       A.B      :+
//   pkg:A.b.C              pkg       A        b.C
//   nocolon, :A.B, pkg:Con ""        ""       the whole text
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumo/exceptions.hpp"
#include "runtime/byte_array.hpp"
#include "runtime/heap.hpp"
#include "tolmer/closures.hpp"
#include "tolmer/export.hpp"
#include "tolmer/ffi_closures.hpp"
#include "tolmer/info_table.hpp"
#include "tolmer/small_list.hpp"

namespace tolmer {

struct ConNames {
  std::string pkg, modl, name;
  friend bool operator==(const ConNames&, const ConNames&) = default;
};
using ConDescAction = std::function<ConNames()>;

// The unboxed representations.
struct IntValue { Int value; };
struct WordValue { Word value; };
struct Int64Value { Int64 value; };
struct Word64Value { Word64 value; };

TOLMER_API GenClosure<Box> getBoxedClosureData(const Box& b);
inline GenClosure<Box> getClosureData(const Box& b) { return getBoxedClosureData(b); }
inline GenClosure<Box> getClosureData(IntValue v) { return IntClosure<Box>{PInt, v.value}; }
inline GenClosure<Box> getClosureData(WordValue v) { return WordClosure<Box>{PWord, v.value}; }
inline GenClosure<Box> getClosureData(Int64Value v) { return Int64Closure<Box>{PInt64, v.value}; }
inline GenClosure<Box> getClosureData(Word64Value v) { return Word64Closure<Box>{PWord64, v.value}; }
inline GenClosure<Box> getClosureData(Addr v) { return AddrClosure<Box>{PAddr, v}; }
inline GenClosure<Box> getClosureData(float v) { return FloatClosure<Box>{PFloat, v}; }
inline GenClosure<Box> getClosureData(double v) { return DoubleClosure<Box>{PDouble, v}; }

// The package, module and name of a constructor, from the description string
// of its info table (the standard table's first byte).
TOLMER_API ConNames dataConNames(const void* infoTable);
// (module components, most recent first; the remaining name)
TOLMER_API std::pair<std::vector<std::string>, std::string> parseModOcc(std::vector<std::string> acc,
                                                                         const std::string& str);
// Splits a description as dataConNames does.
TOLMER_API ConNames parseConDescription(std::string_view description);

namespace detail {
// The package, module and name of a constructor as parts of its
// description (or of a repaired copy), made into strings only where the
// record stores them.  A part of up to 15 bytes (every part of the usual
// description) is read from `padded`, which holds it with at least 15
// readable bytes from its start, so that it is copied as a fixed 15 bytes
// and cut to its size, with no call of memcpy; a longer part is read from
// `text`.  A short description is its own padded copy; a part of any other
// is put in a 16-byte slot of its own.
// Every road that fills one sets all its fields (none is cleared first).
struct ConNameParts {
  struct Part {
    std::uint32_t at, size;  // in `padded` when size <= 15, else in `text`
  };
  const char* text;
  Part pkg, modl, name;
  alignas(16) char padded[48];

  [[gnu::always_inline]] std::string make(Part p) const {
    return p.size <= 15 ? fixedCopy(padded + p.at, p.size) : std::string(text + p.at, p.size);
  }
  // Built where it is returned: a second return of another string would
  // move it there, which costs the copy again.
  [[gnu::always_inline]] static std::string fixedCopy(const char* from, std::size_t size) {
    std::string s(from, 15);
    s.erase(size);
    return s;
  }
};

TOLMER_API std::vector<Word> rawHeapWords(const rt::ByteArray& heapRep);
[[noreturn]] TOLMER_API void expected(const std::string& message);
[[noreturn]] TOLMER_API void expectedCount(const char* message, std::size_t count);
[[noreturn]] TOLMER_API void heapErrorCall(const std::string& message, int line, int startColumn, int endColumn);
// The raw words copied into an aligned buffer of at least `minBytes` bytes,
// missing words reading as zero.
TOLMER_API std::vector<Word> paddedCopy(const std::vector<Word>& words, std::size_t minBytes);
}  // namespace detail

namespace detail {
// Reads the little-endian words of a byte copy one after the other, at any
// alignment.
struct WordReader {
  using value_type = Word;
  using difference_type = std::ptrdiff_t;
  const std::byte* at;
  Word operator*() const noexcept {
    Word w;
    std::memcpy(&w, at, 8);
    return w;
  }
  WordReader& operator++() noexcept {
    at += 8;
    return *this;
  }
  WordReader operator++(int) noexcept {
    WordReader old = *this;
    at += 8;
    return old;
  }
  bool operator==(const WordReader&) const = default;
};

// The words of a copy from word m on, read in place: up to three are held
// inline.
inline SmallList<Word> wordsFrom(const rt::ByteArray& heapRep, std::size_t m) {
  const std::size_t rawSize = heapRep.size() / 8;
  return m < rawSize ? SmallList<Word>(WordReader{heapRep.data() + 8 * m}, rawSize - m) : SmallList<Word>();
}

template <class B>
GenClosure<B> decodeOtherKinds(ClosureType k, StgInfoTable info, const rt::ByteArray& heapRep, SmallList<B> ptrs);

// A field made where the record stores it: converting it to the field's
// type runs `make` there, so that nothing is built first and moved.
template <class F>
struct MadeInPlace {
  F make;
  operator std::invoke_result_t<const F&>() const { return make(); }  // NOLINT: converts where a field is built
};
template <class F>
MadeInPlace(F) -> MadeInPlace<F>;

// The table of a kind already read and checked, made in the record.
struct ItblOfKind {
  const void* table;
  ClosureType kind;
  operator StgInfoTable() const { return info_table::peekItblOfKind(table, kind); }  // NOLINT: as above
};
inline ClosureType kindOf(const StgInfoTable& info) { return info.tipe.get(); }
inline ClosureType kindOf(const ItblOfKind& info) { return info.kind; }

// The worker behind every road, over any constructor-description action.
// The kind is converted (and may fail with EnumRangeError) when the worker
// first looks at it.  The usual kinds (constructors, functions, thunks) are
// decoded here, the others apart, so that this stays small.  `Info` and
// `Ptrs` are the table and the pointer list, or what makes them in place
// (ItblOfKind; a list maker with its size).
template <class B, class ConDesc, class Info, class Ptrs>
GenClosure<B> decodeHeapRep(const ConDesc& conDesc, Info info, const rt::ByteArray& heapRep, Ptrs ptrs) {
  const ClosureType k = kindOf(info);
  const std::uint32_t n = fromClosureType(k);
  // The non-pointer words: those after the header and the pointers.
  auto wordsAfter = [&heapRep, &ptrs](ClosureType kind) {
    const std::size_t skip = static_cast<std::size_t>(closureTypeHeaderSize(kind)) + ptrs.size();
    return MadeInPlace{[&heapRep, skip] { return wordsFrom(heapRep, skip); }};
  };
  // Constructors first, the usual kind: their header size is known here.
  if (n - 1 < 7) {
    const auto words = wordsAfter(ClosureType::CONSTR);
    // Either ConNames, whose strings move, or ConNameParts, whose parts
    // become the record's strings in place.
    auto names = conDesc();
    if constexpr (std::is_same_v<decltype(names), ConNameParts>) {
      return GenClosure<B>(std::in_place_type<ConstrClosure<B>>, std::move(info), std::move(ptrs), words,
                           MadeInPlace{[&names] { return names.make(names.pkg); }},
                           MadeInPlace{[&names] { return names.make(names.modl); }},
                           MadeInPlace{[&names] { return names.make(names.name); }});
    } else {
      return GenClosure<B>(std::in_place_type<ConstrClosure<B>>, std::move(info), std::move(ptrs), words,
                           std::move(names.pkg), std::move(names.modl), std::move(names.name));
    }
  }
  if (n < 1 || n > 21) return decodeOtherKinds<B>(k, StgInfoTable(std::move(info)), heapRep, SmallList<B>(std::move(ptrs)));
  if (n <= 14)
    return GenClosure<B>(std::in_place_type<FunClosure<B>>, std::move(info), std::move(ptrs), wordsAfter(k));
  return GenClosure<B>(std::in_place_type<ThunkClosure<B>>, std::move(info), std::move(ptrs), wordsAfter(k));
}

template <class B>
GenClosure<B> decodeOtherKinds(ClosureType k, StgInfoTable info, const rt::ByteArray& heapRep, SmallList<B> ptrs) {
  // The words are read from the copy as they are needed: word i at byte 8 i.
  const std::byte* const raw = heapRep.data();
  const std::size_t rawSize = heapRep.size() / 8;
  const auto h = static_cast<std::size_t>(closureTypeHeaderSize(k));
  // The payload words are words h..
  const std::size_t payloadSize = rawSize > h ? rawSize - h : 0;
  auto payloadWord = [&](std::size_t i) {
    Word w;
    std::memcpy(&w, raw + 8 * (h + i), 8);
    return w;
  };
  auto from = [&](std::size_t i) {
    return i < ptrs.size() ? SmallList<B>(ptrs.begin() + i, ptrs.size() - i) : SmallList<B>();
  };
  auto lo = [](Word w) { return static_cast<Word32>(w); };
  auto hi = [](Word w) { return static_cast<Word32>(w >> 32); };

  switch (k) {
    case ClosureType::THUNK_SELECTOR:
      if (ptrs.empty()) expected("Expected at least 1 ptr argument to THUNK_SELECTOR");
      return SelectorClosure<B>{info, ptrs[0]};
    case ClosureType::BCO:
      if (ptrs.size() < 3) expectedCount("Expected at least 3 ptr argument to BCO, found ", ptrs.size());
      if (payloadSize < 4) expectedCount("Expected at least 4 words to BCO, found ", payloadSize);
      return BCOClosure<B>{info, ptrs[0], ptrs[1], ptrs[2], lo(payloadWord(3)), hi(payloadWord(3)), wordsFrom(heapRep, h + 4)};
    case ClosureType::AP:
    case ClosureType::PAP: {
      const bool isAp = k == ClosureType::AP;
      if (ptrs.empty()) expected(isAp ? "Expected at least 1 ptr argument to AP" : "Expected at least 1 ptr argument to PAP");
      if (payloadSize < 2) expected(isAp ? "Expected at least 2 raw words to AP" : "Expected at least 2 raw words to PAP");
      if (isAp) return APClosure<B>{info, lo(payloadWord(0)), hi(payloadWord(0)), ptrs[0], from(1)};
      return PAPClosure<B>{info, lo(payloadWord(0)), hi(payloadWord(0)), ptrs[0], from(1)};
    }
    case ClosureType::AP_STACK:
      if (ptrs.empty()) expected("Expected at least 1 ptr argument to AP_STACK");
      return APStackClosure<B>{info, ptrs[0], from(1)};
    case ClosureType::IND:
      if (ptrs.empty()) expected("Expected at least 1 ptr argument to IND");
      return IndClosure<B>{info, ptrs[0]};
    case ClosureType::IND_STATIC:
      if (ptrs.empty()) expected("Expected at least 1 ptr argument to IND_STATIC");
      return IndClosure<B>{info, ptrs[0]};
    case ClosureType::BLOCKING_QUEUE:
      if (ptrs.size() != 4) return UnsupportedClosure<B>{info};
      return BlockingQueueClosure<B>{info, ptrs[0], ptrs[1], ptrs[2], ptrs[3]};
    case ClosureType::BLACKHOLE:
      if (ptrs.empty()) expected("Expected at least 1 ptr argument to BLACKHOLE");
      return BlackholeClosure<B>{info, ptrs[0]};
    case ClosureType::MVAR_CLEAN:
    case ClosureType::MVAR_DIRTY:
      if (ptrs.size() < 3) expectedCount("Expected at least 3 ptrs to MVAR, found ", ptrs.size());
      return MVarClosure<B>{info, ptrs[0], ptrs[1], ptrs[2]};
    case ClosureType::ARR_WORDS:
      if (payloadSize == 0) expectedCount("Expected at least 1 words to ARR_WORDS, found ", payloadSize);
      return ArrWordsClosure<B>{info, payloadWord(0), wordsFrom(heapRep, h + 1)};
    case ClosureType::MUT_ARR_PTRS_CLEAN:
    case ClosureType::MUT_ARR_PTRS_DIRTY:
    case ClosureType::MUT_ARR_PTRS_FROZEN_DIRTY:
    case ClosureType::MUT_ARR_PTRS_FROZEN_CLEAN:
      if (payloadSize < 2) expectedCount("Expected at least 2 words to MUT_ARR_PTRS_* found ", payloadSize);
      return MutArrClosure<B>{info, payloadWord(0), payloadWord(1), std::move(ptrs)};
    case ClosureType::MUT_VAR_CLEAN:
    case ClosureType::MUT_VAR_DIRTY:
      if (ptrs.empty()) expectedCount("Expected at least 1 words to MUT_VAR, found ", ptrs.size());
      return MutVarClosure<B>{info, ptrs[0]};
    case ClosureType::WEAK:
      if (ptrs.size() < 4)
        heapErrorCall("Expected 4 or 5 words in WEAK, but found less: " + std::to_string(ptrs.size()), 336, 18, 23);
      if (ptrs.size() > 5)
        heapErrorCall("Expected 4 or 5 words in WEAK, but found more: " + std::to_string(ptrs.size()), 334, 35, 40);
      return WeakClosure<B>{info, ptrs[0], ptrs[1], ptrs[2], ptrs[3],
                            ptrs.size() == 5 ? std::optional<B>(ptrs[4]) : std::nullopt};
    case ClosureType::TSO: {
      if (ptrs.size() < 6) expectedCount("Expected at least 6 ptr arguments to TSO, found ", ptrs.size());
      if (ptrs.size() > 7) heapErrorCall("thead_label:Expected 0 or 1 extra arguments", 351, 48, 53);
      // A short copy must not be read past its end: the buffer is padded.
      const std::vector<Word> buffer = paddedCopy(rawHeapWords(heapRep), 136);
      TSOFields f = ffi_closures_profiling_disabled::peekTSOFields(ProfReader{}, buffer.data());
      return TSOClosure<B>{info,
                           ptrs[0],
                           ptrs[1],
                           ptrs[2],
                           ptrs[3],
                           ptrs[4],
                           ptrs[5],
                           ptrs.size() == 7 ? std::optional<B>(ptrs[6]) : std::nullopt,
                           std::move(f.tso_what_next),
                           std::move(f.tso_why_blocked),
                           std::move(f.tso_flags),
                           f.tso_threadId,
                           f.tso_saved_errno,
                           f.tso_dirty,
                           f.tso_alloc_limit,
                           f.tso_tot_stack_size,
                           std::nullopt};
    }
    case ClosureType::STACK: {
      if (!ptrs.empty()) expectedCount("Expected 0 ptr argument to STACK, found ", ptrs.size());
      const std::vector<Word> buffer = paddedCopy(rawHeapWords(heapRep), 24);
      StackFields f = ffi_closures_profiling_disabled::peekStackFields(buffer.data());
      return StackClosure<B>{info, f.stack_size, f.stack_dirty, f.stack_marking};
    }
    case ClosureType::SMALL_MUT_ARR_PTRS_CLEAN:
    case ClosureType::SMALL_MUT_ARR_PTRS_DIRTY:
    case ClosureType::SMALL_MUT_ARR_PTRS_FROZEN_DIRTY:
    case ClosureType::SMALL_MUT_ARR_PTRS_FROZEN_CLEAN:
      if (payloadSize == 0) expectedCount("Expected at least 1 word to SMALL_MUT_ARR_PTRS_* found ", payloadSize);
      return SmallMutArrClosure<B>{info, payloadWord(0), std::move(ptrs)};
    default:
      return UnsupportedClosure<B>{info};
  }
}
}  // namespace detail

template <class B>
GenClosure<B> getClosureDataFromHeapRepPrim(const ConDescAction& conDesc, const ProfReader& /*never called*/,
                                            const StgInfoTable& info, const rt::ByteArray& heapRep,
                                            std::vector<B> ptrs) {
  return detail::decodeHeapRep<B>(conDesc, info, heapRep, SmallList<B>(std::move(ptrs)));
}

// Decodes a copy of an object's words with the info table at `infoTable`
// (read in the plain layout) and its pointers.
template <class B>
GenClosure<B> getClosureDataFromHeapRep(const rt::ByteArray& heapRep, const void* infoTable,
                                        const std::vector<B>& ptrs) {
  StgInfoTable info = info_table::peekItbl(infoTable);
  return getClosureDataFromHeapRepPrim<B>([infoTable] { return dataConNames(infoTable); }, ProfReader{}, info,
                                          heapRep, ptrs);
}

}  // namespace tolmer
