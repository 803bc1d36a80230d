#include "tolmer/prof_info.hpp"

#include <vector>

namespace tolmer {

// cc_link is the last field, so a chain compares level by level in a loop.
bool operator==(const CostCentre& a, const CostCentre& b) {
  const CostCentre* x = &a;
  const CostCentre* y = &b;
  while (x != y) {
    if (!record::equalFields<CostCentre, 7>(*x, *y)) return false;
    const auto& lx = x->cc_link;
    const auto& ly = y->cc_link;
    if (lx.ptr() == ly.ptr()) return true;
    if (!lx || !ly) return false;
    x = &*lx;
    y = &*ly;
  }
  return true;
}

std::strong_ordering operator<=>(const CostCentre& a, const CostCentre& b) {
  const CostCentre* x = &a;
  const CostCentre* y = &b;
  while (x != y) {
    if (auto r = record::compareFields<CostCentre, 7>(*x, *y); r != 0) return r;
    const auto& lx = x->cc_link;
    const auto& ly = y->cc_link;
    if (lx.ptr() == ly.ptr()) return std::strong_ordering::equal;
    if (!lx) return std::strong_ordering::less;
    if (!ly) return std::strong_ordering::greater;
    x = &*lx;
    y = &*ly;
  }
  return std::strong_ordering::equal;
}

// it_next stands before it_back_edge: walk the two chains while the leading
// fields agree, then decide from the deepest level back out.
std::strong_ordering operator<=>(const IndexTable& a, const IndexTable& b) {
  std::vector<std::pair<const IndexTable*, const IndexTable*>> levels;
  const IndexTable* x = &a;
  const IndexTable* y = &b;
  std::strong_ordering r = std::strong_ordering::equal;
  for (;;) {
    if (x == y) break;
    r = record::compareFields<IndexTable, 2>(*x, *y);
    if (r != 0) break;
    levels.emplace_back(x, y);
    const auto& nx = x->it_next;
    const auto& ny = y->it_next;
    if (nx.ptr() == ny.ptr()) break;
    if (!nx) { r = std::strong_ordering::less; break; }
    if (!ny) { r = std::strong_ordering::greater; break; }
    x = &*nx;
    y = &*ny;
  }
  for (auto it = levels.rbegin(); it != levels.rend() && r == 0; ++it)
    r = it->first->it_back_edge <=> it->second->it_back_edge;
  return r;
}
bool operator==(const IndexTable& a, const IndexTable& b) { return (a <=> b) == 0; }

bool operator==(const CostCentreStack& a, const CostCentreStack& b) { return record::equalFields(a, b); }
std::strong_ordering operator<=>(const CostCentreStack& a, const CostCentreStack& b) {
  return record::compareFields(a, b);
}

void showsPrec(std::string& out, int prec, const CostCentre& r) {
  // Each level but the last ends in "Just (" and is closed after the chain.
  std::size_t open = 0;
  const CostCentre* c = &r;
  if (prec >= 11) out += '(';
  for (;;) {
    lumo::RecordWriter w(out, 0, "CostCentre");
    w.field("cc_ccID", c->cc_ccID)
        .field("cc_label", c->cc_label)
        .field("cc_module", c->cc_module)
        .field("cc_srcloc", c->cc_srcloc)
        .fieldWith("cc_mem_alloc", [&](std::string& o) { showWord64(o, 0, c->cc_mem_alloc); })
        .field("cc_time_ticks", c->cc_time_ticks)
        .field("cc_is_caf", c->cc_is_caf);
    if (!c->cc_link) {
      w.fieldWith("cc_link", [](std::string& o) { o += "Nothing"; }).finish();
      break;
    }
    w.fieldWith("cc_link", [](std::string& o) { o += "Just ("; });
    ++open;
    c = &*c->cc_link;
  }
  for (std::size_t i = 0; i < open; ++i) out += ")}";
  if (prec >= 11) out += ')';
}

void showsPrec(std::string& out, int prec, const IndexTable& r) {
  std::vector<bool> backEdges;
  const IndexTable* t = &r;
  if (prec >= 11) out += '(';
  for (;;) {
    out += "IndexTable {it_cc = ";
    showsPrec(out, 0, *t->it_cc);
    out += ", it_ccs = ";
    showsPrec(out, 0, t->it_ccs);
    out += ", it_next = ";
    backEdges.push_back(t->it_back_edge);
    if (!t->it_next) break;
    out += "Just (";
    t = &*t->it_next;
  }
  out += "Nothing";
  for (std::size_t i = backEdges.size(); i-- > 0;) {
    out += ", it_back_edge = ";
    showsPrec(out, 0, static_cast<bool>(backEdges[i]));
    out += '}';
    if (i > 0) out += ')';
  }
  if (prec >= 11) out += ')';
}

void showsPrec(std::string& out, int prec, const CostCentreStack& r) { record::showRecord(out, prec, r); }

}  // namespace tolmer
