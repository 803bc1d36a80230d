/*
 * Turns cells and tables of cells into HTML markup by two routes. The general one stores each cell
 * as a function of its column and row span, and calls it once the block table's matrix has fixed
 * those spans. The direct one computes the spans from row lengths and builds the elements at once.
 * Showing or streaming a table takes the general route and then the fragment renderer.
 */
#include "vellum/table.hpp"

#include <algorithm>
#include <ostream>

#include "lumo/exceptions.hpp"
#include "lumo/show.hpp"
#include "vellum/render.hpp"
#include "vellum/vocabulary.hpp"

namespace vellum {

using namespace strict::vocabulary;

HtmlTable cell(const Html& h) {
  // The lambda holds its own copy of `h`, as it is called long after `cell` returns. A span of 1
  // adds no attribute: (2, 1) gives only a colspan, and (1, 1) returns `h` unchanged.
  HtmlCell f = [h](std::int64_t c, std::int64_t r) {
    if (c == 1 && r == 1) return h;
    std::vector<HtmlAttr> spans;
    if (c != 1) spans.push_back(colspan(c));
    if (r != 1) spans.push_back(rowspan(r));
    return h[spans];
  };
  return HtmlTable(blocktable::single(std::move(f)));
}

Html renderTable(const blocktable::BlockTable<HtmlCell>& t) {
  const auto rows = getMatrix(t);
  std::vector<HtmlElement> trs;
  trs.reserve(rows.size());
  for (const auto& row : rows) {
    Html content;
    // The pair is (columns, rows), the argument order that the function made in `cell` expects.
    for (const auto& [f, span] : row) content += f(span.first, span.second);
    trs.push_back(HtmlTag("tr", {}, std::move(content)));
  }
  return Html(std::move(trs));
}

void throwEmptyAboves() {
  throw lumo::ErrorCall("aboves []",
                        lumo::CallSite{"error", "vellum-1.0.0-30d7", "Text.Vellum.Table", "Text/Vellum/Table", 76, 14, 76, 19});
}

void throwEmptyBesides() {
  throw lumo::ErrorCall("besides []",
                        lumo::CallSite{"error", "vellum-1.0.0-30d7", "Text.Vellum.Table", "Text/Vellum/Table", 80, 14, 80, 19});
}

// The layout of rows joined as by `besides`, stacked as by `aboves`, is known
// without building the blocks: every row is one high, and the last cell of a
// row spans the columns that the row lacks of the widest.
Html simpleTable(const std::vector<HtmlAttr>& tableAttrs, const std::vector<HtmlAttr>& cellAttrs,
                 const std::vector<std::vector<Html>>& rows) {
  if (rows.empty()) throwEmptyAboves();
  std::size_t width = 0;
  for (const auto& row : rows) {
    // A row without cells has no last cell to take up the missing columns, so it is refused before
    // anything is built.
    if (row.empty()) throwEmptyBesides();
    width = std::max(width, row.size());
  }
  std::vector<HtmlElement> trs;
  trs.reserve(rows.size());
  for (const auto& row : rows) {
    std::vector<HtmlElement> tds;
    tds.reserve(row.size());
    for (std::size_t j = 0; j < row.size(); ++j) {
      // With a widest row of 3, a row of 1 gets 3 - 1 + 1 = 3 on its only cell, and a row of 3
      // gets 1, hence no colspan.
      const auto span = j + 1 == row.size() ? static_cast<std::int64_t>(width - row.size() + 1) : 1;
      std::vector<HtmlAttr> attrs = cellAttrs;
      if (span != 1) attrs.push_back(colspan(span));
      tds.push_back(HtmlTag("td", std::move(attrs), row[j]));
    }
    trs.push_back(HtmlTag("tr", {}, Html(std::move(tds))));
  }
  return Html(HtmlTag("table", tableAttrs, Html(std::move(trs))));
}

void showsPrec(std::string& out, int, const HtmlTable& t) { renderHtmlFragmentTo(out, renderTable(t.blockTable())); }

std::string show(const HtmlTable& t) { return lumo::show(t); }
std::string show(const std::vector<HtmlTable>& ts) { return lumo::show(ts); }

std::ostream& operator<<(std::ostream& os, const HtmlTable& t) { return os << show(t); }

}  // namespace vellum
