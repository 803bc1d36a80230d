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

TEST(BlockTable, StretchMatrices) {
  struct Case {
    const char* what;
    B table;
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
  // A joiner that puts the right block's rows first.
  const B swapped = bt::combine<char32_t>(bt::above(s('a'), s('b')), s('c'),
                                          [](bt::Rows<char32_t> l, bt::Rows<char32_t> r) {
                                            r.insert(r.end(), l.begin(), l.end());
                                            return r;
                                          });
  EXPECT_EQ(bt::showTable(swapped), "[[('c',(1,2))],[('a',(1,1))],[('b',(1,1))]]");
  EXPECT_EQ(swapped.width(), 2);
  const B direct([](std::int64_t x, std::int64_t y) { return bt::Rows<char32_t>{{{U'z', {x + 2, y + 1}}}}; }, 2, 1);
  EXPECT_EQ(bt::showTable(bt::above(direct, s('q'))), "[[('z',(2,1))],[('q',(2,1))]]");
  EXPECT_EQ(bt::showTable(bt::combine<char32_t>(s('a'), s('b'), bt::mergeRows<char32_t>)),
            bt::showTable(bt::beside(s('a'), s('b'))));
}

Html cellText(const char* t) { return td << t; }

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
  EXPECT_EQ(compact(simpleTable({}, {}, {{toHtml("a"), toHtml("b")}, {toHtml("c")}})),
            "<table><tr><td>a</td><td>b</td></tr><tr><td colspan=\"2\">c</td></tr></table>");
}

TEST(Table, EmptyJoinsAreErrorCalls) {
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
      if (v != 1) {
        why = "a position is not covered";
        return false;
      }
    }
  }
  return r == height;
}

HtmlTable randomTable(std::mt19937& rng, int budget, int& serial) {
  if (budget <= 1 || rng() % 4 == 0) return cell(td << std::to_string(serial++));
  const int left = 1 + static_cast<int>(rng() % (budget - 1));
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
