#pragma once
// Info tables: the decoded form StgInfoTable, and reading and writing a table
// in the runtime's plain layout (tolmer::info_table) and in its profiling
// layout (tolmer::info_table_prof), whose table carries 16 bytes of profiling
// fields in front.
//
//   tolmer::StgInfoTable t = tolmer::info_table::peekItbl(tableAddress);
//   tolmer::show(t);  // "StgInfoTable {entry = Nothing, ptrs = 2, nptrs = 0,
//                     //  tipe = CONSTR_2_0, srtlen = 1, code = Nothing}"
//
//   field     plain offset   profiling offset
//   ptrs      0              16
//   nptrs     4              20
//   type      8              24
//   srtlen    12             28
//   code      16 (itblSize)  32 (itblSize)
//
// The kind is converted when `tipe` is first used: a type word of 66 or more
// reads without error, and fails (EnumRangeError) when displayed, compared as
// far as `tipe`, or written back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tolmer/closure_types.hpp"
#include "lumo/record.hpp"
#include "tolmer/export.hpp"
#include "tolmer/record.hpp"
#include "tolmer/show.hpp"

namespace tolmer {

// Code written directly after a table: bytes (Left) or 32-bit words (Right).
using ItblCodes = std::variant<std::vector<Word8>, std::vector<Word32>>;

// "Left [..]" / "Right [..]", in parentheses at precedence 11 and above.
TOLMER_API void showsPrec(std::string& out, int prec, const ItblCodes& c);

namespace record {
// The code field: ItblCodes is a standard variant, out of reach of the
// optional's display, which looks it up by argument.
struct CodeField {
  static void showsPrec(std::string& out, int, const std::optional<ItblCodes>& code) {
    if (!code) {
      out += "Nothing";
      return;
    }
    out += "Just ";
    tolmer::showsPrec(out, lumo::kAppPrec, *code);
  }
};
}  // namespace record

// Display and equality come from the description (no ordering: the kind has
// none until it is computed).
struct StgInfoTable {
  std::optional<Addr> entry;
  Word32 ptrs = 0;
  Word32 nptrs = 0;
  Deferred<ClosureType> tipe;
  Word32 srtlen = 0;
  std::optional<ItblCodes> code;

  ClosureType kind() const { return tipe.get(); }

  LUMO_RECORD(StgInfoTable, entry, ptrs, nptrs, tipe, srtlen, (code, record::CodeField))
};

// The generic view: the balanced product ((entry, (ptrs, nptrs)), (tipe, (srtlen, code))).
using StgInfoTableRep = record::Balanced<StgInfoTable>;
inline StgInfoTableRep from(const StgInfoTable& t) { return record::fromBalanced(t); }
inline StgInfoTable to(const StgInfoTableRep& r) { return record::toBalanced<StgInfoTable>(r); }
static_assert(std::is_same_v<StgInfoTableRep,
                             std::pair<std::pair<std::optional<Addr>, std::pair<Word32, Word32>>,
                                       std::pair<Deferred<ClosureType>, std::pair<Word32, std::optional<ItblCodes>>>>>);

namespace info_table {
inline constexpr Int itblSize = 16;
TOLMER_API StgInfoTable peekItbl(const void* table);
TOLMER_API void pokeItbl(void* table, const StgInfoTable& t);

// peekItbl of a table whose kind the caller has read and checked already:
// the fields put in place at once, nothing deferred.
inline StgInfoTable peekItblOfKind(const void* table, ClosureType kind) {
  auto word32 = [table](std::size_t off) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::byte*>(table) + off, 4);
    return v;
  };
  // Field by field: an aggregate of the whole record would be cleared first.
  // The words are read before the record is begun: a read of the table
  // could alias it, which would keep the fields' zeros stored first.
  const std::uint32_t ptrs = word32(0), nptrs = word32(4), srtlen = word32(12);
  StgInfoTable t;
  t.ptrs = ptrs;
  t.nptrs = nptrs;
  t.tipe = kind;
  t.srtlen = srtlen;
  return t;
}
}  // namespace info_table

namespace info_table_prof {
inline constexpr Int itblSize = 32;
TOLMER_API StgInfoTable peekItbl(const void* table);
TOLMER_API void pokeItbl(void* table, const StgInfoTable& t);
}  // namespace info_table_prof

}  // namespace tolmer
