/*
 * Checks table layout in two layers. Block tables join cells beside and above each other and
 * stretch the smaller side, yielding rows of values paired with their spans; the HTML layer uses
 * functions from a span to Html as those values and turns the rows into tr elements. Small cases
 * are compared with written-out results, random tables are checked by filling a grid from the
 * rendered spans, and simpleTable is compared with the equivalent joins. Long chains of joins run
 * on a small stack, so building, reading or dropping them must not recurse once per join.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lumo/exceptions.hpp"
#include "lumo/show.hpp"
#include "test_support.hpp"

namespace vellum {
namespace {

using test::compact;
namespace bt = blocktable;
using namespace strict::vocabulary;

using B = bt::BlockTable<char32_t>;
B s(char32_t c) { return bt::single(c); }

// When the sides of a join differ in size, the smaller one gives the extra to its last column or
// row. In the final case the lower block is 2 wide under 3 columns, so e and f, at its right edge,
// span 2 columns while d keeps 1 and spans both rows.
TEST(BlockTable, StretchMatrices) {
  struct Case {
    const char* what;
    B table;
    // Each cell is written as (value,(columns,rows)) and is listed only in the row where it
    // starts.
    std::string matrix;
    std::int64_t width, height;
  } cases[] = {
      {"single", s('a'), "[[('a',(1,1))]]", 1, 1},
      {"beside", bt::beside(s('a'), s('b')), "[[('a',(1,1)),('b',(1,1))]]", 2, 1},
      {"above", bt::above(s('a'), s('b')), "[[('a',(1,1))],[('b',(1,1))]]", 1, 2},
      {"right cell stretched down", bt::beside(bt::above(s('a'), s('b')), s('c')),
       "[[('a',(1,1)),('c',(1,2))],[('b',(1,1))]]", 2, 2},
      {"left cell stretched down", bt::beside(s('a'), bt::above(s('b'), bt::above(s('c'), s('d')))),
       "[[('a',(1,3)),('b',(1,1))],[('c',(1,1))],[('d',(1,1))]]", 2, 3},
      {"lower cell stretched across", bt::above(bt::beside(s('a'), s('b')), s('c')),
       "[[('a',(1,1)),('b',(1,1))],[('c',(2,1))]]", 2, 2},
      {"upper cell stretched across", bt::above(s('a'), bt::beside(s('b'), s('c'))),
       "[[('a',(2,1))],[('b',(1,1)),('c',(1,1))]]", 2, 2},
      {"stretch goes to the right and bottom edges",
       bt::above(bt::beside(bt::beside(s('a'), s('b')), s('c')), bt::beside(s('d'), bt::above(s('e'), s('f')))),
       "[[('a',(1,1)),('b',(1,1)),('c',(1,1))],[('d',(1,2)),('e',(2,1))],[('f',(2,1))]]", 3, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bt::showTable(c.table), c.matrix) << c.what;
    EXPECT_EQ(c.table.width(), c.width) << c.what;
    EXPECT_EQ(c.table.height(), c.height) << c.what;
  }
  // The extra columns and rows a block is asked to fill.
  EXPECT_EQ(s('a').rows(1, 2)[0][0].second, (bt::Span{2, 3}));
  EXPECT_EQ(bt::showsTable(s('x'), "!"), "[[('x',(1,1))]]!");
  EXPECT_EQ(lumo::show(std::vector<B>{s('a'), s('b')}), "[[[('a',(1,1))]],[[('b',(1,1))]]]");
  EXPECT_EQ(lumo::show(s(U'\u00e9')), "[[('\\233',(1,1))]]");
  EXPECT_EQ(bt::showTable(bt::single(std::string("q\""))), "[[(\"q\\\"\",(1,1))]]");
}

TEST(BlockTable, CombineAndDirectBlocks) {
  using W = B::RowWriter;
  // A joiner that puts the right block's rows first.
  const B swapped = bt::combine<char32_t>(bt::above(s('a'), s('b')), s('c'), [](W l, W r) -> W {
    // A writer puts its rows in front of the ones it is given. The left block writes first and the
    // right block then goes in front of that, so c ends up on top.
    return [l, r](bt::Rows<char32_t> following) { return r(l(std::move(following))); };
  });
  // Only the order of rows is the joiner's choice. Sizes are still worked out as for beside: c is
  // stretched to 2 rows and the width is 1 + 1, although the rows look stacked.
  EXPECT_EQ(bt::showTable(swapped), "[[('c',(1,2))],[('a',(1,1))],[('b',(1,1))]]");
  EXPECT_EQ(swapped.width(), 2);
  // A builder writes its rows in front of the rows that follow.
  const B direct([](std::int64_t x, std::int64_t y, bt::Rows<char32_t> following) {
    // The first two arguments are the extra columns and rows to fill, so a builder adds them to
    // its own size, here 2 by 1.
    following.insert(following.begin(), bt::Row<char32_t>{{U'z', {x + 2, y + 1}}});
    return following;
  }, 2, 1);
  EXPECT_EQ(bt::showTable(bt::above(direct, s('q'))), "[[('z',(2,1))],[('q',(2,1))]]");
  // The span of 9 by 9 shows that rows passed in as following come out unchanged, whatever stretch
  // the block itself is given.
  const bt::Rows<char32_t> tail{{{U't', {9, 9}}}};
  EXPECT_EQ(lumo::show(bt::beside(s('a'), s('b')).build(0, 1, tail)), "[[('a',(1,2)),('b',(1,2))],[('t',(9,9))]]");
  EXPECT_EQ(lumo::show(bt::above(s('a'), s('b')).builder()(1, 0, tail)), "[[('a',(2,1))],[('b',(2,1))],[('t',(9,9))]]");
  // The built-in joiners give the joins' own results.
  const B l = bt::above(s('a'), s('b')), r = s('c');
  EXPECT_EQ(bt::showTable(bt::combine<char32_t>(l, r, bt::besideJoiner<char32_t>)), bt::showTable(bt::beside(l, r)));
  EXPECT_EQ(bt::showTable(bt::combine<char32_t>(r, l, bt::besideJoiner<char32_t>)), bt::showTable(bt::beside(r, l)));
  // A joiner that looks at the rows that follow: it marks the end of the
  // table, and writes a block in front of the following rows untouched.
  const auto marksEnd = [](W p, W q) -> W {
    return [p, q](bt::Rows<char32_t> following) {
      const bool last = following.empty();
      // Both writers get empty input because their rows are merged side by side; rows passed to
      // either would be merged in as well. The following rows are appended once, afterwards.
      bt::Rows<char32_t> rows = bt::mergeRows(p({}), q({}));
      if (last) rows.back().push_back({U'$', {1, 1}});
      rows.insert(rows.end(), following.begin(), following.end());
      return rows;
    };
  };
  const B marked = bt::combine<char32_t>(s('a'), s('b'), marksEnd);
  EXPECT_EQ(bt::showTable(marked), "[[('a',(1,1)),('b',(1,1)),('$',(1,1))]]");
  EXPECT_EQ(lumo::show(marked.build(0, 0, tail)), "[[('a',(1,1)),('b',(1,1))],[('t',(9,9))]]");
  // Inside a stack it is given the rows below it; beside a block, none.
  EXPECT_EQ(bt::showTable(bt::above(bt::above(s('x'), marked), s('c'))),
            "[[('x',(2,1))],[('a',(1,1)),('b',(1,1))],[('c',(2,1))]]");
  // The $ cell is not part of the declared width: marked still counts as 2 columns, so x spans 2 +
  // 1 = 3 although the row below holds four entries.
  EXPECT_EQ(bt::showTable(bt::above(s('x'), bt::beside(marked, s('c')))),
            "[[('x',(3,1))],[('a',(1,1)),('b',(1,1)),('$',(1,1)),('c',(1,1))]]");
  // A builder that drops the rows that follow drops them from the table.
  const B swallows([](std::int64_t, std::int64_t, bt::Rows<char32_t>) { return bt::Rows<char32_t>{{{U'w', {1, 1}}}}; },
                   1, 1);
  EXPECT_EQ(bt::showTable(bt::above(bt::above(s('x'), swallows), bt::above(s('y'), s('z')))), "[[('x',(1,1))],[('w',(1,1))]]");
}

// Tables joined pair by pair, far deeper than a stack frame per join allows,
// in both directions and with both joins.
TEST(BlockTable, PairwiseJoinsOfAnyDepth) {
  test::onSmallStack([] {
    constexpr int n = 20000;
    struct Case {
      const char* what;
      bool aboveJoin, newOnTheLeft;
    } cases[] = {{"t / c", true, false}, {"c / t", true, true}, {"t | c", false, false}, {"c | t", false, true}};
    for (const auto& c : cases) {
      B t = s(0);
      for (int i = 1; i < n; ++i) {
        // The value of a cell is its turn in the loop, so the cells at the two ends tell in which
        // direction the table grew.
        const B next = s(static_cast<char32_t>(i));
        t = c.aboveJoin ? (c.newOnTheLeft ? bt::above(next, t) : bt::above(t, next))
                        : (c.newOnTheLeft ? bt::beside(next, t) : bt::beside(t, next));
      }
      const bt::Rows<char32_t> m = getMatrix(t);
      ASSERT_EQ(m.size(), c.aboveJoin ? std::size_t(n) : 1u) << c.what;
      ASSERT_EQ(m.front().size(), c.aboveJoin ? 1u : std::size_t(n)) << c.what;
      const char32_t first = c.newOnTheLeft ? n - 1 : 0, last = c.newOnTheLeft ? 0 : n - 1;
      EXPECT_EQ(m.front().front().first, first) << c.what;
      EXPECT_EQ(m.back().back().first, last) << c.what;
      for (const auto& row : m) {
        for (const auto& placed : row) ASSERT_EQ(placed.second, (bt::Span{1, 1})) << c.what;
      }
    }
    // Stretch reaches the cells at the far end of a deep chain: a column of
    // cells beside a taller block, and the cell left of it.
    B column = s('a');
    for (int i = 0; i < n; ++i) column = bt::above(column, s('b'));
    const B tall = bt::above(bt::above(s('x'), s('y')), bt::beside(column, s('z')));
    const auto m = getMatrix(bt::beside(s('l'), tall));
    EXPECT_EQ(m.front().front().second, (bt::Span{1, n + 3}));
    EXPECT_EQ(m.back().back(), (bt::Placed<char32_t>{U'b', {1, 1}}));
    EXPECT_EQ(m[2].back(), (bt::Placed<char32_t>{U'z', {1, n + 1}}));
  });
}

// A chain of joins that is dropped while parts of it are shared keeps the
// shared parts whole.
TEST(BlockTable, DroppedChainsKeepSharedParts) {
  test::onSmallStack([] {
    B t = s('a');
    B middle = t;
    for (int i = 0; i < 20000; ++i) {
      t = bt::beside(s('b'), t);
      // After round 1000 the table holds the first cell and 1001 more. The 18999 joins made later
      // are released below, while these 1002 cells must stay.
      if (i == 1000) middle = t;
    }
    t = s('z');
    EXPECT_EQ(middle.width(), 1002);
    EXPECT_EQ(getMatrix(middle)[0].size(), 1002u);
  });
}

Html cellText(const char* t) { return td << t; }

// A cell is a function that takes its final span and returns Html, since the span is known only
// once the whole table is laid out. A span of 1 writes no attribute.
TEST(Table, Spans) {
  const HtmlCell f = getMatrix(cell(cellText("x")).blockTable())[0][0].first;
  EXPECT_EQ(compact(f(1, 1)), "<td>x</td>");
  EXPECT_EQ(compact(f(2, 1)), "<td colspan=\"2\">x</td>");
  EXPECT_EQ(compact(f(1, 3)), "<td rowspan=\"3\">x</td>");
  EXPECT_EQ(compact(f(2, 3)), "<td colspan=\"2\" rowspan=\"3\">x</td>");
  // Text carries no span; every top-level element of a cell does.
  const HtmlCell mixed = getMatrix(cell(toHtml("t") + itag("hr") + itag("br")).blockTable())[0][0].first;
  EXPECT_EQ(compact(mixed(2, 1)), "t<hr colspan=\"2\" /><br colspan=\"2\" />");
}

TEST(Table, Joins) {
  // The / operator stacks and | sets side by side; both accept plain Html as well as tables.
  const HtmlTable t = ((cellText("a") / cellText("b")) | cellText("c"));
  EXPECT_EQ(compact(t), "<tr><td>a</td><td rowspan=\"2\">c</td></tr><tr><td>b</td></tr>");
  EXPECT_EQ(compact(above(cellText("a"), beside(cellText("b"), cellText("c")))),
            "<tr><td colspan=\"2\">a</td></tr><tr><td>b</td><td>c</td></tr>");
  EXPECT_EQ(compact(table << t), "<table><tr><td>a</td><td rowspan=\"2\">c</td></tr><tr><td>b</td></tr></table>");
  EXPECT_EQ(compact(aboves(std::vector<Html>{cellText("x")})), "<tr><td>x</td></tr>");
  EXPECT_EQ(compact(besides(std::vector<HtmlTable>{t})), compact(t));
  EXPECT_EQ(compact(besides(std::vector<Html>{cellText("1"), cellText("2"), cellText("3")})),
            "<tr><td>1</td><td>2</td><td>3</td></tr>");
  EXPECT_EQ(show(t), "<tr\n><td\n  >a</td\n  ><td rowspan=\"2\"\n  >c</td\n  ></tr\n><tr\n><td\n  >b</td\n  ></tr\n>");
  EXPECT_EQ(show(std::vector<HtmlTable>{cell(cellText("a"))}), "[<tr\n><td\n  >a</td\n  ></tr\n>]");
}

TEST(Table, SimpleTable) {
  EXPECT_EQ(compact(simpleTable({border(1)}, {align("left")}, {{toHtml("a"), toHtml("b")}})),
            "<table border=\"1\"><tr><td align=\"left\">a</td><td align=\"left\">b</td></tr></table>");
  // The short second row is filled by widening its last cell, not by adding an empty one.
  EXPECT_EQ(compact(simpleTable({}, {}, {{toHtml("a"), toHtml("b")}, {toHtml("c")}})),
            "<table><tr><td>a</td><td>b</td></tr><tr><td colspan=\"2\">c</td></tr></table>");
}

TEST(Table, EmptyJoinsAreErrorCalls) {
  // An empty list has no size to lay out, so it raises an error instead of giving an empty table.
  // simpleTable reports the same message and call site as the join that would have failed, for no
  // rows as well as for one empty row.
  struct Case {
    std::function<void()> call;
    const char* message;
    std::int64_t line;
  } cases[] = {
      {[] { (void)aboves(std::vector<Html>{}); }, "aboves []", 76},
      {[] { (void)simpleTable({}, {}, {}); }, "aboves []", 76},
      {[] { (void)besides(std::vector<Html>{}); }, "besides []", 80},
      {[] { (void)simpleTable({}, {}, {{toHtml("a")}, {}}); }, "besides []", 80},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.message;
    } catch (const lumo::ErrorCall& e) {
      EXPECT_EQ(e.message(), c.message);
      ASSERT_TRUE(e.callSite().has_value());
      EXPECT_EQ(*e.callSite(), (lumo::CallSite{"error", "vellum-1.0.0-30d7", "Text.Vellum.Table", "Text/Vellum/Table",
                                               c.line, 14, c.line, 19}));
    }
  }
}

// Reads the spans back from rendered rows and fills a grid the way a browser
// lays out a table: each cell takes the first free column of its row.
// Returns false when two cells overlap or a position stays empty.
bool coversGridOnce(const Html& rows, std::int64_t width, std::int64_t height, std::string& why) {
  std::vector<std::vector<int>> grid(height, std::vector<int>(width, 0));
  std::int64_t r = 0;
  for (const HtmlElement& tr : rows.elements()) {
    // The column search restarts in each row. Below a cell with a rowspan of 2 in column 0, the
    // next row finds that position taken and puts its first cell in column 1.
    std::int64_t col = 0;
    for (const HtmlElement& tdEl : markupContent(tr).elements()) {
      std::int64_t cs = 1, rs = 1;
      for (const HtmlAttr& a : markupAttrs(tdEl)) {
        if (a.name == "colspan") cs = std::stoll(a.value);
        if (a.name == "rowspan") rs = std::stoll(a.value);
      }
      while (col < width && grid[r][col]) ++col;
      for (std::int64_t i = r; i < r + rs; ++i) {
        for (std::int64_t j = col; j < col + cs; ++j) {
          if (i >= height || j >= width) {
            why = "cell outside the table";
            return false;
          }
          // The old count is tested, so a nonzero value means an earlier cell already took this
          // position.
          if (grid[i][j]++) {
            why = "cells overlap";
            return false;
          }
        }
      }
      col += cs;
    }
    ++r;
  }
  for (const auto& row : grid) {
    for (int v : row) {
      // Overlaps have returned by now, so a value other than 1 is a 0.
      if (v != 1) {
        why = "a position is not covered";
        return false;
      }
    }
  }
  // The spans alone may cover the grid, so the number of tr elements has to match the height too.
  return r == height;
}

HtmlTable randomTable(std::mt19937& rng, int budget, int& serial) {
  if (budget <= 1 || rng() % 4 == 0) return cell(td << std::to_string(serial++));
  // The budget is at least 2 here, so the modulus is not zero and both sides get at least 1.
  const int left = 1 + static_cast<int>(rng() % (budget - 1));
  // Building a and b in separate statements fixes the order of random draws and serial numbers,
  // which would be unspecified for function arguments.
  HtmlTable a = randomTable(rng, left, serial);
  HtmlTable b = randomTable(rng, budget - left, serial);
  switch (rng() % 4) {
    case 0: return above(a, b);
    case 1: return beside(a, b);
    case 2: return aboves(std::vector<HtmlTable>{a, b, cell(td << "z")});
    default: return besides(std::vector<HtmlTable>{a, cell(td << "z"), b});
  }
}

TEST(Table, EveryCellCoveredExactlyOnce) {
  // A fixed seed gives the same 300 tables in each run, so a failure can be repeated.
  std::mt19937 rng(20261219);
  for (int i = 0; i < 300; ++i) {
    int serial = 0;
    const HtmlTable t = randomTable(rng, 2 + i % 40, serial);
    std::string why;
    EXPECT_TRUE(coversGridOnce(toHtml(t), t.blockTable().width(), t.blockTable().height(), why))
        << why << "\n" << showHtmlFragment(t);
  }
}

TEST(Table, HundredThousandRows) {
  std::vector<std::vector<Html>> rows(100000, std::vector<Html>{toHtml("a")});
  rows.front().push_back(toHtml("b"));
  const Html t = simpleTable({}, {}, rows);
  const auto trs = markupContent(t.elements()[0]).elements();
  ASSERT_EQ(trs.size(), 100000u);
  EXPECT_EQ(compact(trs.back()), "<tr><td colspan=\"2\">a</td></tr>");
}

}  // namespace
}  // namespace vellum

namespace vellum {
namespace {

// simpleTable lays its rows out directly; the result is the one the joins give.
TEST(Table, SimpleTableAgreesWithTheJoins) {
  std::mt19937 rng(7);
  for (int k = 0; k < 50; ++k) {
    // Rows differ in length, so stretching is compared too, but no list is empty, as that would
    // throw.
    std::vector<std::vector<Html>> rows(1 + rng() % 5);
    for (auto& row : rows) {
      row.resize(1 + rng() % 4);
      for (auto& item : row) item = toHtml(std::to_string(rng() % 100));
    }
    const std::vector<HtmlAttr> ca{strict::vocabulary::align("left")};
    std::vector<HtmlTable> lines;
    for (const auto& row : rows) {
      std::vector<Html> cells;
      for (const Html& item : row) cells.push_back(tag("td", item)[ca]);
      lines.push_back(besides(cells));
    }
    const Html joined = tag("table", toHtml(aboves(lines)))[{strict::vocabulary::border(1)}];
    EXPECT_EQ(compact(simpleTable({strict::vocabulary::border(1)}, ca, rows)), compact(joined));
  }
}

}  // namespace
}  // namespace vellum

namespace vellum {
namespace {

// The loop a report writer reaches for: a table grown one cell at a time, in
// either direction, with either join, rendered and dropped.
TEST(Table, GrownOneCellAtATime) {
  test::onSmallStack([] {
    using namespace strict::vocabulary;
    constexpr int n = 10000;
    for (const bool aboveJoin : {true, false}) {
      for (const bool newFirst : {false, true}) {
        HtmlTable t = cell(td << "0");
        for (int i = 1; i < n; ++i) {
          const Html c = td << std::to_string(i);
          t = aboveJoin ? (newFirst ? c / t : t / c) : (newFirst ? c | t : t | c);
        }
        const Html rows = toHtml(t);
        const std::string first = newFirst ? std::to_string(n - 1) : "0";
        const std::string text = test::compact(rows);
        ASSERT_EQ(rows.elements().size(), aboveJoin ? std::size_t(n) : 1u);
        // The 12 counts the 8 characters of the two start tags and the 4 of the cut-off end tag.
        EXPECT_EQ(text.substr(0, 12 + first.size()), "<tr><td>" + first + "</td");
        // Each new cell fits its neighbours exactly and the cell texts are digits, so the word
        // could only come from an unwanted colspan or rowspan.
        EXPECT_EQ(text.find("span"), std::string::npos);
      }
    }
  });
}

}  // namespace
}  // namespace vellum
