/*
 * Checks the helpers built on top of the plain elements: text pieces, lists, form controls and hot
 * links. Most cases build a value, turn it into compact markup and compare the whole string, so
 * attribute order and escaping are fixed exactly. Where markup can't tell two structures apart,
 * the tests look at emptiness or the number of elements instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support.hpp"

namespace vellum {
namespace {

using test::compact;

// `primHtmlChar` puts its argument between "&" and ";" without escaping, while `stringToHtml` and
// `lineToHtml` escape theirs. `lineToHtml` also turns each blank into `&nbsp;` but leaves a tab as
// it is.
TEST(Extras, TextPieces) {
  struct Case {
    const char* what;
    Html got;
    std::string text;
  } cases[] = {
      {"stringToHtml", stringToHtml("a<b"), "a&lt;b"},
      {"primHtmlChar", primHtmlChar("amp"), "&amp;"},
      {"primHtmlChar unescaped", primHtmlChar("<x"), "&<x;"},
      {"copyright", copyright, "&copy;"},
      {"spaceHtml", spaceHtml, "&nbsp;"},
      {"bullet", bullet, "&#149;"},
      {"p", p << "x", "<p>x</p>"},
      {"lineToHtml", lineToHtml("two words"), "two&nbsp;words"},
      {"lineToHtml escapes", lineToHtml("a <b>\tc"), "a&nbsp;&lt;b&gt;\tc"},
      {"lineToHtml blanks", lineToHtml("  "), "&nbsp;&nbsp;"},
      {"linesToHtml", linesToHtml({"a", "b c"}), "a<br />b&nbsp;c"},
      {"linesToHtml empty first", linesToHtml({"", "x"}), "<br />x"},
      {"linesToHtml one", linesToHtml({"x"}), "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(compact(c.got), c.text) << c.what;
  // Empty input must give no element at all, not an empty text node, which would print the same.
  EXPECT_TRUE(isNoHtml(stringToHtml("")));
  EXPECT_TRUE(isNoHtml(lineToHtml("")));
  EXPECT_TRUE(isNoHtml(linesToHtml({})));
  EXPECT_EQ(copyright.html().elements().size(), 1u);
  // The empty first line adds no element of its own, which leaves the break and the text.
  EXPECT_EQ(linesToHtml({"", "x"}).elements().size(), 2u);
}

TEST(Extras, Lists) {
  const std::vector<std::pair<std::string, Html>> defs{{"t", tag("b", toHtml("d"))}};
  EXPECT_EQ(compact(defList(defs)), "<dl><dt>t</dt><dd><b>d</b></dd></dl>");
  EXPECT_EQ(compact(unordList(std::vector<std::string>{"a", "b"})), "<ul><li>a</li><li>b</li></ul>");
  // A list without items still writes its start and end tags.
  EXPECT_EQ(compact(ordList(std::vector<std::string>{})), "<ol></ol>");
  EXPECT_EQ(compact(ordList(std::vector<Html>{itag("hr")})), "<ol><li><hr /></li></ol>");
}

// The name is used for both `name` and `id`, and an empty name drops both, as `textfield("")`
// shows. Extra attributes follow these, and values are escaped, names included. `menu` differs: it
// sets no `id` and wraps each choice in a paragraph inside its option.
TEST(Extras, Forms) {
  struct Case {
    Html got;
    std::string text;
  } cases[] = {
      {checkbox("n", "v&"), "<input type=\"checkbox\" name=\"n\" id=\"n\" value=\"v&amp;\" />"},
      {hidden("h", "1"), "<input type=\"hidden\" name=\"h\" id=\"h\" value=\"1\" />"},
      {radio("r", "2"), "<input type=\"radio\" name=\"r\" id=\"r\" value=\"2\" />"},
      {reset("x", "Reset"), "<input type=\"reset\" name=\"x\" id=\"x\" value=\"Reset\" />"},
      {submit("s", "Go"), "<input type=\"submit\" name=\"s\" id=\"s\" value=\"Go\" />"},
      {password("pw"), "<input type=\"password\" name=\"pw\" id=\"pw\" />"},
      {textfield(""), "<input type=\"text\" />"},
      {afile("f"), "<input type=\"file\" name=\"f\" id=\"f\" />"},
      {clickmap("m"), "<input type=\"image\" name=\"m\" id=\"m\" />"},
      {widget("x\"y", "a<", {HtmlAttr{"k", "v"}}), "<input type=\"x&quot;y\" name=\"a&lt;\" id=\"a&lt;\" k=\"v\" />"},
      {gui("/go?a&b") << textfield("q"),
       "<form action=\"/go?a&amp;b\" method=\"post\"><input type=\"text\" name=\"q\" id=\"q\" /></form>"},
      {menu("m&", {toHtml("one")}), "<select name=\"m&amp;\"><option><p>one</p></option></select>"},
  };
  for (const auto& c : cases) EXPECT_EQ(compact(c.got), c.text);
}

TEST(Extras, HotLinks) {
  const HotLink link = hotlink("a?x=1&y", toHtml("go"));
  EXPECT_EQ(compact(link), "<a href=\"a?x=1&amp;y\">go</a>");
  // Each `[]` gives a new link with the attributes added after the earlier ones, so c comes before
  // d. `link` itself stays without them, as its later use in the vector confirms.
  const HotLink more = link[{HtmlAttr{"c", "1"}}][{HtmlAttr{"d", "2"}}];
  EXPECT_EQ(compact(more), "<a href=\"a?x=1&amp;y\" c=\"1\" d=\"2\">go</a>");
  EXPECT_EQ(compact(std::vector<HotLink>{link, hotlink("b", noHtml)}), "<a href=\"a?x=1&amp;y\">go</a><a href=\"b\"></a>");
  EXPECT_TRUE(isNoHtml(toHtml(std::vector<HotLink>{})));
  // The shown form writes the URL as a string literal, with a quote as `\"` and `&` left alone,
  // whereas the markup form escapes for HTML. The contents appear as markup without quotes, so
  // empty contents leave nothing before the comma.
  EXPECT_EQ(show(hotlink("u\"", toHtml("x"))), "HotLink {hotLinkURL = \"u\\\"\", hotLinkContents = x, hotLinkAttributes = []}");
  std::string shown;
  // Precedence 11 puts the record in parentheses, which plain `show` leaves off, also for the
  // elements of a vector.
  showsPrec(shown, 11, more);
  EXPECT_EQ(shown,
            "(HotLink {hotLinkURL = \"a?x=1&y\", hotLinkContents = go, hotLinkAttributes = [c=\"1\",d=\"2\"]})");
  EXPECT_EQ(show(std::vector<HotLink>{hotlink("a", noHtml)}),
            "[HotLink {hotLinkURL = \"a\", hotLinkContents = , hotLinkAttributes = []}]");
}

}  // namespace
}  // namespace vellum
