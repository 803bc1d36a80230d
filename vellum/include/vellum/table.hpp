#pragma once
// XHTML tables laid out from blocks: cells are markup that receives its
// "colspan" and "rowspan" when the table is rendered.
//
//   using namespace vellum;
//   using namespace vellum::strict::vocabulary;
//   HtmlTable t = ((td << "a") / (td << "b")) | td << "c";   // c spans both rows
//   Html h = table << t;   // <table><tr><td>a</td><td rowspan="2">c</td></tr><tr><td>b</td></tr></table>
//   Html s = simpleTable({border(1)}, {}, {{toHtml("x"), toHtml("y")}});
//
// | operator | the same as | meaning                                 |
// |----------|-------------|-----------------------------------------|
// | a / b    | above(a, b) | a on top of b (the `</>` join)          |
// | a | b    | beside(a, b)| a left of b (the `<->` join)            |
//
// A cell of spans (c, r) gets `colspan` c when c is not 1, then `rowspan` r
// when r is not 1, on every top-level element of its markup.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "vellum/block_table.hpp"
#include "vellum/export.hpp"
#include "vellum/html.hpp"

namespace vellum {

// The markup of a cell given its column span and row span.
using HtmlCell = std::function<Html(std::int64_t colspan, std::int64_t rowspan)>;

class HtmlTable {
 public:
  explicit HtmlTable(blocktable::BlockTable<HtmlCell> table) : table_(std::move(table)) {}
  [[nodiscard]] const blocktable::BlockTable<HtmlCell>& blockTable() const noexcept { return table_; }

 private:
  blocktable::BlockTable<HtmlCell> table_;
};
template <>
inline constexpr bool isVellumValue<HtmlTable> = true;

// The interface HTMLTABLE: values that become one-cell tables.
[[nodiscard]] inline HtmlTable cell(const HtmlTable& t) { return t; }
[[nodiscard]] VELLUM_API HtmlTable cell(const Html& h);
[[nodiscard]] inline HtmlTable cell(const FixedHtml& h) { return cell(h.html()); }

template <class T>
concept HTMLTABLE = requires(const T& x) {
  { cell(x) } -> std::same_as<HtmlTable>;
};

// The rows of the table: one "tr" per row, without a "table" around them.
[[nodiscard]] VELLUM_API Html renderTable(const blocktable::BlockTable<HtmlCell>& t);
[[nodiscard]] inline Html toHtml(const HtmlTable& t) { return renderTable(t.blockTable()); }

template <HTMLTABLE A, HTMLTABLE B>
[[nodiscard]] HtmlTable above(const A& a, const B& b) {
  return HtmlTable(blocktable::above(cell(a).blockTable(), cell(b).blockTable()));
}
template <HTMLTABLE A, HTMLTABLE B>
[[nodiscard]] HtmlTable beside(const A& a, const B& b) {
  return HtmlTable(blocktable::beside(cell(a).blockTable(), cell(b).blockTable()));
}
template <HTMLTABLE A, HTMLTABLE B>
  requires(isVellumValue<std::remove_cvref_t<A>> || isVellumValue<std::remove_cvref_t<B>>)
[[nodiscard]] HtmlTable operator/(const A& a, const B& b) {
  return above(a, b);
}
template <HTMLTABLE A, HTMLTABLE B>
  requires(isVellumValue<std::remove_cvref_t<A>> || isVellumValue<std::remove_cvref_t<B>>)
[[nodiscard]] HtmlTable operator|(const A& a, const B& b) {
  return beside(a, b);
}

[[noreturn]] VELLUM_API void throwEmptyAboves();
[[noreturn]] VELLUM_API void throwEmptyBesides();

// The cells stacked, the first on top; the empty list is the error call "aboves []".
template <HTMLTABLE T>
[[nodiscard]] HtmlTable aboves(const std::vector<T>& xs) {
  if (xs.empty()) throwEmptyAboves();
  if (xs.size() == 1) return cell(xs.front());
  std::vector<blocktable::BlockTable<HtmlCell>> blocks;
  blocks.reserve(xs.size());
  for (const auto& x : xs) blocks.push_back(cell(x).blockTable());
  return HtmlTable(blocktable::BlockTable<HtmlCell>::abovesOf(std::move(blocks)));
}
// The cells side by side, the first on the left; the empty list is the error
// call "besides []".
template <HTMLTABLE T>
[[nodiscard]] HtmlTable besides(const std::vector<T>& xs) {
  if (xs.empty()) throwEmptyBesides();
  if (xs.size() == 1) return cell(xs.front());
  std::vector<blocktable::BlockTable<HtmlCell>> blocks;
  blocks.reserve(xs.size());
  for (const auto& x : xs) blocks.push_back(cell(x).blockTable());
  return HtmlTable(blocktable::BlockTable<HtmlCell>::besidesOf(std::move(blocks)));
}

// One "table" with the table attributes around the rows, each item in a "td"
// with the cell attributes.
[[nodiscard]] VELLUM_API Html simpleTable(const std::vector<HtmlAttr>& tableAttrs,
                                          const std::vector<HtmlAttr>& cellAttrs,
                                          const std::vector<std::vector<Html>>& rows);

// The display of a table: the render-style text of its rows.
VELLUM_API void showsPrec(std::string& out, int precedence, const HtmlTable& t);
[[nodiscard]] VELLUM_API std::string show(const HtmlTable& t);
[[nodiscard]] VELLUM_API std::string show(const std::vector<HtmlTable>& ts);
VELLUM_API std::ostream& operator<<(std::ostream& os, const HtmlTable& t);

}  // namespace vellum
