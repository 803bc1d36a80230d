#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumo/exceptions.hpp"
#include "test_support.hpp"

namespace vellum {
namespace {

using test::compact;
using namespace strict::vocabulary;

std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

const std::string tableOpen = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"2\">";

TEST(TreeColors, Cycle) {
  const ColourList& c = treeColors();
  EXPECT_TRUE(c.cyclic());
  const std::vector<std::string> first{c.at(0), c.at(1), c.at(2), c.at(3), c.at(4)};
  EXPECT_EQ(first, (std::vector<std::string>{"#88ccff", "#ffffaa", "#ffaaff", "#ccffff", "#88ccff"}));
}

TEST(TreeHtml, Leaves) {
  for (const ColourList& colours : {ColourList{}, ColourList{"x"}, treeColors()}) {
    EXPECT_EQ(compact(treeHtml(colours, HtmlLeaf(toHtml("l")))),
              tableOpen + "<tr><td width=\"100%\"><b>l</b></td></tr></table>");
  }
}

TEST(TreeHtml, Nodes) {
  const ColourList xy{"x", "y"};
  EXPECT_EQ(compact(treeHtml(xy, HtmlNode(toHtml("o"), {}, noHtml))),
            tableOpen + "<tr><td style=\"background-color:x\">o</td></tr></table>");
  EXPECT_EQ(compact(treeHtml(xy, HtmlNode(toHtml("o"), {}, toHtml("c")))),
            tableOpen +
                "<tr><td style=\"background-color:x\" colspan=\"2\">o</td></tr>"
                "<tr><td style=\"background-color:x\" width=\"10\">&nbsp;</td>"
                "<td style=\"background-color:y\">&nbsp;</td></tr>"
                "<tr><td style=\"background-color:x\" colspan=\"2\">c</td></tr></table>");
  EXPECT_EQ(compact(treeHtml(xy, HtmlNode(toHtml("o"), {HtmlLeaf(toHtml("l"))}, toHtml("c")))),
            tableOpen +
                "<tr><td style=\"background-color:x\" colspan=\"2\">o</td></tr>"
                "<tr><td style=\"background-color:x\" width=\"10\">&nbsp;</td>"
                "<td width=\"100%\"><b>l</b></td></tr>"
                "<tr><td style=\"background-color:x\" colspan=\"2\">c</td></tr></table>");
  const std::string three = compact(treeHtml(
      treeColors(), HtmlNode(toHtml("o"), {HtmlLeaf(toHtml("1")), HtmlLeaf(toHtml("2")), HtmlLeaf(toHtml("3"))}, noHtml)));
  EXPECT_EQ(count(three, "width=\"10\" rowspan=\"3\""), 1u) << three;
}

TEST(TreeHtml, ChildColoursSkipTheParentColour) {
  // Children of a node coloured #88ccff: #ffffaa, #ffaaff, #ccffff, #ffffaa.
  std::vector<HtmlTree> kids(4, HtmlNode(toHtml("k"), {}, noHtml));
  const std::string view = compact(HtmlNode(toHtml("o"), kids, noHtml));
  EXPECT_EQ(count(view, "background-color:#88ccff"), 3u);  // head, bar, tail
  EXPECT_EQ(count(view, "background-color:#ffffaa"), 2u);
  EXPECT_EQ(count(view, "background-color:#ffaaff"), 1u);
  EXPECT_EQ(count(view, "background-color:#ccffff"), 1u);
  // Finite colours x, y, z: the children get (y, z), (z), () and a fourth is not shown.
  std::vector<HtmlTree> leaves;
  for (const char* t : {"L1", "L2", "L3", "L4"}) leaves.push_back(HtmlLeaf(toHtml(t)));
  const std::string finite = compact(treeHtml(ColourList{"x", "y", "z"}, HtmlNode(toHtml("o"), leaves, noHtml)));
  EXPECT_EQ(count(finite, "<b>L"), 3u);
  EXPECT_EQ(count(finite, "L4"), 0u);
  // A node child works only with the first of those lists.
  const std::string nodeFirst = compact(treeHtml(
      ColourList{"x", "y", "z"}, HtmlNode(toHtml("o"), {HtmlNode(toHtml("n"), {}, toHtml("c"))}, noHtml)));
  EXPECT_EQ(count(nodeFirst, "background-color:y"), 3u);
  EXPECT_EQ(count(nodeFirst, "background-color:z"), 1u);
}

TEST(TreeHtml, FewerThanTwoColoursIsAnErrorCall) {
  const auto node = HtmlNode(toHtml("o"), {}, noHtml);
  const auto late = HtmlNode(toHtml("o"), {HtmlLeaf(noHtml), HtmlNode(toHtml("n"), {}, noHtml)}, noHtml);
  struct Case {
    ColourList colours;
    HtmlTree tree;
  } cases[] = {{ColourList{}, node}, {ColourList{"x"}, node}, {ColourList{"x", "y", "z"}, late}};
  for (const auto& c : cases) {
    try {
      (void)treeHtml(c.colours, c.tree);
      ADD_FAILURE();
    } catch (const lumo::ErrorCall& e) {
      EXPECT_EQ(e.message(), "The imposible happens");
      ASSERT_TRUE(e.callSite().has_value());
      EXPECT_EQ(*e.callSite(),
                (lumo::CallSite{"error", "vellum-1.0.0-30d7", "Text.Vellum.Debug", "Text/Vellum/Debug", 60, 23, 60, 28}));
    }
  }
}

TEST(TreeHtml, ColoursThatNeverChangeDoNotHang) {
  const HtmlTree inner = HtmlNode(toHtml("i"), {HtmlLeaf(toHtml("x"))}, toHtml("/i"));
  const HtmlTree outer = HtmlNode(toHtml("o"), {inner, HtmlLeaf(toHtml("y"))}, toHtml("/o"));
  const std::string view = compact(treeHtml(ColourList::cycle({"#000", "#000"}), outer));
  // Everything is shown, on the one colour there is.
  EXPECT_EQ(count(view, "<b>"), 2u);
  EXPECT_EQ(count(view, "background-color:#000"), 6u);
}

const std::string heading =
    "<table border=\"0\"><tr><th style=\"background-color:#008888\"><span style=\"text-decoration:underline\">"
    "Debugging Output</span></th></tr><tr><td>";
const std::string small = "<span style=\"font-size:x-small\">";

TEST(DebugHtml, Golden) {
  EXPECT_EQ(compact(debugHtml(paragraph << "hi")),
            heading + tableOpen + "<tr><td style=\"background-color:#88ccff\" colspan=\"2\">" + small +
                "&lt;p&gt;</span></td></tr>"
                "<tr><td style=\"background-color:#88ccff\" width=\"10\">&nbsp;</td>"
                "<td width=\"100%\"><b>&nbsp;hi</b></td></tr>"
                "<tr><td style=\"background-color:#88ccff\" colspan=\"2\">" +
                small + "&lt;/p&gt;</span></td></tr></table></td></tr></table>");
  // Attributes: two blanks after the name, then each shown as a literal; no
  // content: only the opening box.
  EXPECT_EQ(compact(debugHtml(anchor[{href("a&b"), theclass("c")}](noHtml))),
            heading + tableOpen + "<tr><td style=\"background-color:#88ccff\">" + small +
                "&lt;a  href=&quot;a&amp;amp;b&quot; class=&quot;c&quot;&gt;</span></td></tr></table></td></tr></table>");
  // Text shows its entity references instead of interpreting them, and its lines.
  EXPECT_EQ(compact(debugHtml(primHtml("x&amp;\ny"))),
            heading + tableOpen + "<tr><td width=\"100%\"><b>&nbsp;x&amp;amp;<br />y</b></td></tr></table></td></tr></table>");
  // Two top-level elements: two tree tables one after the other.
  const std::string two = compact(debugHtml(br + hr));
  EXPECT_EQ(count(two, tableOpen), 2u);
  EXPECT_NE(two.find("&lt;br&gt;</span></td></tr></table>" + tableOpen), std::string::npos);
}

TEST(DebugHtml, TreeConversion) {
  const HtmlTree t = HtmlLeaf(toHtml("x"));
  EXPECT_EQ(compact(t), compact(treeHtml(treeColors(), t)));
  EXPECT_EQ(compact(std::vector<HtmlTree>{t, t}), compact(t) + compact(t));
}

}  // namespace
}  // namespace vellum

namespace vellum {
namespace {

using namespace strict::vocabulary;

// A document nested far deeper than a stack frame per level allows: every
// element is a box one column right of its parent's bar, so the rows are
// the open tags, one row of bars, and the close tags.
TEST(DebugHtml, DeeplyNestedDocument) {
  test::onSmallStack([] {
    constexpr int depth = 8000;
    Html h = toHtml("core");
    for (int i = 0; i < depth; ++i) h = thediv << h;
    const Html view = debugHtml(h);
    const std::string text = test::compact(view);
    EXPECT_EQ(count(text, "&lt;div&gt;"), std::size_t(depth));
    EXPECT_EQ(count(text, "&lt;/div&gt;"), std::size_t(depth));
    EXPECT_EQ(count(text, "<tr>"), 2u * depth + 1 + 2);  // and the heading and the lower cell
    // The outermost box spans the bars of all levels and the leaf.
    EXPECT_NE(text.find("colspan=\"" + std::to_string(depth + 1) + "\">" + small + "&lt;div&gt;"), std::string::npos);
    EXPECT_NE(text.find("<td width=\"100%\"><b>&nbsp;core</b></td>"), std::string::npos);
  });
}

TEST(TreeHtml, DeepTreesAreBuiltAndFreed) {
  test::onSmallStack([] {
    constexpr int depth = 8000;
    HtmlTree t = HtmlLeaf(toHtml("x"));
    for (int i = 0; i < depth; ++i) t = HtmlNode(toHtml("o"), {t}, toHtml("c"));
    EXPECT_EQ(count(test::compact(treeHtml(treeColors(), t)), "width=\"10\""), std::size_t(depth));
    t = HtmlLeaf(noHtml);
    EXPECT_TRUE(t.isLeaf());
  });
}

}  // namespace
}  // namespace vellum
