#pragma once
// The profiling records that the cost-centre reader builds: cost centres,
// cost-centre stacks, index-table entries and a thread's profiling part.
//
//   tolmer::CostCentre cc{4, "main", "Main", std::nullopt, 0, 0, false, {}};
//   tolmer::show(cc);
//   // CostCentre {cc_ccID = 4, cc_label = "main", cc_module = "Main",
//   //   cc_srcloc = Nothing, cc_mem_alloc = 0, cc_time_ticks = 0,
//   //   cc_is_caf = False, cc_link = Nothing}
//
// Nested records are shared immutable values (Shared<T>, Opt<T>).  Equality
// and ordering go field by field in declaration order: numbers by value (Word
// fields unsigned), strings by code point, absent before present.  Chains of
// any length and depth (cc_link, ccs_prevStack, ccs_root, ccs_indexTable,
// it_ccs, it_next) are compared, printed and freed without recursion.
//
//   field kind            printed as
//   optional record       Just (CostCentre {...})
//   ccs_cc, it_cc         CostCentre {...}   (no parentheses)
//   Word64 2^64-1         18446744073709551615
#include <compare>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "lumo/record.hpp"
#include "tolmer/export.hpp"
#include "tolmer/record.hpp"
#include "tolmer/show.hpp"

namespace tolmer {

struct CostCentreStack;
struct IndexTable;

struct CostCentre {
  Int cc_ccID = 0;
  std::string cc_label;
  std::string cc_module;
  std::optional<std::string> cc_srcloc;
  Word64 cc_mem_alloc = 0;
  Word cc_time_ticks = 0;
  bool cc_is_caf = false;
  Opt<CostCentre> cc_link;

  static constexpr std::string_view kModule = "OLVEX.Exts.Heap.ProfInfo.Types";
  LUMO_RECORD(CostCentre, cc_ccID, cc_label, cc_module, cc_srcloc, (cc_mem_alloc, record::AsWord64),
              cc_time_ticks, cc_is_caf, cc_link)
};

struct IndexTable {
  Shared<CostCentre> it_cc;
  Opt<CostCentreStack> it_ccs;
  Opt<IndexTable> it_next;
  bool it_back_edge = false;

  static constexpr std::string_view kModule = "OLVEX.Exts.Heap.ProfInfo.Types";
  LUMO_RECORD(IndexTable, it_cc, it_ccs, it_next, it_back_edge)
};

struct CostCentreStack {
  Int ccs_ccsID = 0;
  Shared<CostCentre> ccs_cc;
  Opt<CostCentreStack> ccs_prevStack;
  Opt<IndexTable> ccs_indexTable;
  Opt<CostCentreStack> ccs_root;
  Word ccs_depth = 0;
  Word64 ccs_scc_count = 0;
  Word ccs_selected = 0;
  Word ccs_time_ticks = 0;
  Word64 ccs_mem_alloc = 0;
  Word64 ccs_inherited_alloc = 0;
  Word ccs_inherited_ticks = 0;

  static constexpr std::string_view kModule = "OLVEX.Exts.Heap.ProfInfo.Types";
  LUMO_RECORD(CostCentreStack, ccs_ccsID, ccs_cc, ccs_prevStack, ccs_indexTable, ccs_root, ccs_depth,
              (ccs_scc_count, record::AsWord64), ccs_selected, ccs_time_ticks, (ccs_mem_alloc, record::AsWord64),
              (ccs_inherited_alloc, record::AsWord64), ccs_inherited_ticks)
};

struct StgTSOProfInfo {
  Opt<CostCentreStack> cccs;

  static constexpr std::string_view kModule = "OLVEX.Exts.Heap.ProfInfo.Types";
  LUMO_RECORD(StgTSOProfInfo, cccs)
};

// The three linked records keep display, equality and ordering of their own,
// through the chain walker of record.hpp (ordinary functions, which win over
// the description's generated templates); StgTSOProfInfo's are generated.
TOLMER_API bool operator==(const CostCentre& a, const CostCentre& b);
TOLMER_API std::strong_ordering operator<=>(const CostCentre& a, const CostCentre& b);
TOLMER_API bool operator==(const IndexTable& a, const IndexTable& b);
TOLMER_API std::strong_ordering operator<=>(const IndexTable& a, const IndexTable& b);
TOLMER_API bool operator==(const CostCentreStack& a, const CostCentreStack& b);
TOLMER_API std::strong_ordering operator<=>(const CostCentreStack& a, const CostCentreStack& b);

TOLMER_API void showsPrec(std::string& out, int prec, const CostCentre& r);
TOLMER_API void showsPrec(std::string& out, int prec, const IndexTable& r);
TOLMER_API void showsPrec(std::string& out, int prec, const CostCentreStack& r);

// max gives the second of two equal values, min the first (for the records
// and enumerations of this library).
template <class T>
concept OrderedValue = (lumo::Record<T> && std::three_way_comparable<T>) || requires { T::kAlternatives; };
template <OrderedValue T>
const T& max(const T& x, const T& y) { return (x <= y) ? y : x; }
template <OrderedValue T>
const T& min(const T& x, const T& y) { return (x <= y) ? x : y; }

}  // namespace tolmer
