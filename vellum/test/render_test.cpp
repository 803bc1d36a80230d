/*
 * Pins down, byte for byte, what the three writers produce for the same Html value: compact text
 * without added line breaks, the render form that breaks lines inside tags, and the pretty form
 * with tags and texts on lines of their own. Fragments come first, then the helpers the writers
 * are built from, then whole documents with a document type and root element. Large and very deep
 * values follow, where buffering, output sizing and stack use matter more than layout.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lumo/show.hpp"
#include "test_support.hpp"

namespace vellum {
namespace {

const std::string ns = "http://www.w3.org/1999/xhtml";

struct RenderCase {
  const char* what;
  Html html;
  std::string compact, render, pretty;
};

TEST(Renderers, ElementTable) {
  const Html hi = tag("p", toHtml("Hi"));
  // The short form with a slash needs both a listed name and empty content: br holding x gets an
  // end tag, and so does BR, since names are compared by exact case. The pretty writer drops a
  // line feed inside an attribute value but keeps one inside text, whose second line then starts
  // unindented.
  const RenderCase cases[] = {
      {"text", toHtml("a<b"), "a&lt;b", "a&lt;b", "a&lt;b\n"},
      {"empty br", itag("br"), "<br />", "<br\n />", "<br />\n"},
      {"br with content", tag("br", toHtml("x")), "<br>x</br>", "<br\n>x</br\n>", "<br>\n   x\n</br>\n"},
      {"empty div", itag("div"), "<div></div>", "<div\n></div\n>", "<div>\n</div>\n"},
      {"empty col", itag("col"), "<col />", "<col\n />", "<col />\n"},
      {"case matters", itag("BR"), "<BR></BR>", "<BR\n></BR\n>", "<BR>\n</BR>\n"},
      {"attributes in order", itag("img")[{strAttr("src", "a"), intAttr("width", 3)}],
       "<img src=\"a\" width=\"3\" />", "<img src=\"a\" width=\"3\"\n />", "<img src=\"a\" width=\"3\" />\n"},
      {"two top-level elements", itag("hr") + itag("hr"), "<hr /><hr />", "<hr\n /><hr\n />", "<hr />\n<hr />\n"},
      {"nested", tag("body", hi), "<body><p>Hi</p></body>", "<body\n><p\n  >Hi</p\n  ></body\n>",
       "<body>\n   <p>\n      Hi\n   </p>\n</body>\n"},
      {"text with a line feed", tag("div", toHtml("a\nb")), "<div>a\nb</div>", "<div\n>a\nb</div\n>",
       "<div>\n   a\nb\n</div>\n"},
      {"line feeds in tags", tag("p", noHtml)[{HtmlAttr{"t", "x\ny"}}], "<p t=\"x\ny\"></p>",
       "<p t=\"x\ny\"\n></p\n>", "<p t=\"xy\">\n</p>\n"},
      {"nothing", noHtml, "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(showHtmlFragment(c.html), c.compact) << c.what;
    EXPECT_EQ(renderHtmlFragment(c.html), c.render) << c.what;
    EXPECT_EQ(prettyHtmlFragment(c.html), c.pretty) << c.what;
  }
}

// Each full eight columns become a tab and the rest become spaces, so 10 gives one tab and two
// spaces.
TEST(Renderers, LineBreaks) {
  EXPECT_EQ(lineBreak(0), "\n");
  EXPECT_EQ(lineBreak(2), "\n  ");
  EXPECT_EQ(lineBreak(10), "\n\t  ");
  EXPECT_EQ(lineBreak(16), "\n\t\t");
  EXPECT_THROW((void)lineBreak(-1), std::invalid_argument);
  std::string out;
  renderHtmlElement(10, itag("br").elements()[0], out);
  EXPECT_EQ(out, "<br\n\t   />");
  out.clear();
  // Content sits two columns deeper than its parent: with p at 6, b breaks at 8, which is a single
  // tab, and the end tag of p returns to six spaces.
  renderHtmlElement(6, tag("p", tag("b", toHtml("x"))).elements()[0], out);
  EXPECT_EQ(out, "<p\n      ><b\n\t>x</b\n\t></p\n      >");
}

TEST(Renderers, TagWriters) {
  // The tag writers copy attribute values as they are, so the bare & comes out unescaped; escaping
  // has to happen earlier, when the attribute is built, as strAttr does.
  const std::vector<HtmlAttr> as{{"a", "1"}, {"b", "&"}};
  EXPECT_EQ(renderTag(true, "br", as, "", "rest"), "<br a=\"1\" b=\"&\" />rest");
  EXPECT_EQ(renderTag(false, "p", {}, "\n  ", ""), "<p\n  >");
  EXPECT_EQ(renderEndTag("p", "\n", "!"), "</p\n>!");
  EXPECT_EQ(validHtmlITags.size(), 13u);
  EXPECT_TRUE(isValidHtmlITag("isindex"));
  EXPECT_FALSE(isValidHtmlITag("script"));
}

TEST(Renderers, PrettyElementLines) {
  // The result has one entry per tag or text, not per output line: a text with a line feed stays
  // one entry and is indented once.
  const auto lines = prettyHtmlElement(tag("ul", tag("li", toHtml("a\nb")) + itag("br")).elements()[0]);
  EXPECT_EQ(lines, (std::vector<std::string>{"<ul>", "   <li>", "      a\nb", "   </li>", "   <br />", "</ul>"}));
  std::string out;
  showHtmlElement(tag("p", toHtml("x")).elements()[0], out);
  EXPECT_EQ(out, "<p>x</p>");
}

TEST(Documents, DocTypes) {
  EXPECT_EQ(strict::docType,
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">");
  EXPECT_EQ(transitional::docType,
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
  EXPECT_EQ(frameset::docType,
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd\">");
}

TEST(Documents, ThreeWritings) {
  const std::string d(strict::docType);
  const std::string root = "<html xmlns=\"" + ns + "\"";
  EXPECT_EQ(strict::renderHtml(noHtml), d + "\n" + root + "\n></html\n>\n");
  EXPECT_EQ(strict::showHtml(noHtml), d + root + "></html>");
  EXPECT_EQ(strict::prettyHtml(noHtml), d + "\n" + root + ">\n</html>\n");
  // The root takes column 0 here, so body breaks at 2 and p at 4; as a fragment the same body
  // breaks at 0.
  const Html body = tag("body", tag("p", toHtml("Hi")));
  // The seven lines after the document type.
  EXPECT_EQ(strict::renderHtml(body),
            d + "\n" + root + "\n><body\n  ><p\n    >Hi</p\n    ></body\n  ></html\n>\n");
  EXPECT_EQ(transitional::showHtml(body), std::string(transitional::docType) + root + "><body><p>Hi</p></body></html>");
  EXPECT_EQ(frameset::prettyHtml("x"), std::string(frameset::docType) + "\n" + root + ">\n   x\n</html>\n");
  EXPECT_EQ(showHtmlInternal("<!X>", "y"), "<!X>" + root + ">y</html>");
}

TEST(Documents, WithLanguage) {
  // The quote is escaped in both attributes; left bare it would end the value early.
  const std::string out = strict::renderHtmlWithLanguage("en\"x", toHtml("t"));
  EXPECT_EQ(out, std::string(strict::docType) + "\n<html xmlns=\"" + ns +
                     "\" lang=\"en&quot;x\" xml:lang=\"en&quot;x\"\n>t</html\n>\n");
}

TEST(HtmlAttr, RenderedFragmentsAreEscapedInTheValue) {
  // The fragment is rendered first, and then only the left angle bracket and the quote are
  // replaced. The & stays, so text that rendering has already escaped is not escaped twice.
  EXPECT_EQ(htmlAttr("title", toHtml("a&b")).value, "a&amp;b");
  const HtmlAttr a = htmlAttr("x", tag("b", toHtml("q"))[{HtmlAttr{"c", "d"}}]);
  EXPECT_EQ(a.value, "&lt;b c=&quot;d&quot;\n>q&lt;/b\n>");
  // The document that holds it stays one element with one attribute.
  EXPECT_EQ(showHtmlFragment(itag("img")[{a}]), "<img x=\"&lt;b c=&quot;d&quot;\n>q&lt;/b\n>\" />");
}

TEST(Display, Html) {
  const Html h = tag("p", toHtml("x"));
  EXPECT_EQ(show(h), "<p\n>x</p\n>");
  std::string shown = "!";
  showsPrec(shown, 11, h);
  EXPECT_EQ(shown, "!<p\n>x</p\n>");
  // Inside the language's own display of containers.
  EXPECT_EQ(lumo::show(std::optional<HtmlAttr>(HtmlAttr{"a", "b"})), "Just a=\"b\"");
  EXPECT_EQ(show(std::vector<Html>{h, toHtml("y")}), "<p\n>x</p\n>y");
  std::ostringstream os;
  os << h;
  EXPECT_EQ(os.str(), "<p\n>x</p\n>");
}

// Texts, names and attribute values of every length around the short-copy
// limit, often enough that the output crosses the writer's buffer many times
// at every offset: each piece arrives whole and nothing after it is lost.
TEST(Renderers, PiecesOfEveryLengthAcrossBufferEnds) {
  Html doc;
  std::string compactText, renderText;
  // The lengths cycle with periods 19, 23 and 37, which share no factor, so a combination returns
  // only after 16169 rounds and none repeats within 6000.
  for (int i = 0; i < 6000; ++i) {
    const std::string name = std::string(1 + i % 19, 'n'), value(i % 23, 'v'), text(1 + i % 37, char('a' + i % 26));
    doc += tag(name, toHtml(text))[{strAttr("a", value)}] + toHtml(text);
    const std::string open = "<" + name + " a=\"" + value + "\"";
    compactText += open + ">" + text + "</" + name + ">" + text;
    renderText += open + "\n>" + text + "</" + name + "\n>" + text;
  }
  EXPECT_EQ(showHtmlFragment(doc), compactText);
  EXPECT_EQ(renderHtmlFragment(doc), renderText);
}

// The writers size the output from their progress through the document; a
// large first element must not leave a text with room for a hundred times
// its size.
TEST(Renderers, OutputKeepsNoRoomFromAMisleadingStart) {
  Html h = primHtml(std::string(100000, 'x'));
  for (int i = 0; i < 2000; ++i) h += tag("b", toHtml("y"));
  std::string out;
  showHtmlFragmentTo(out, h);
  // Each b element takes 8 bytes, so the total is 116000 and the bound below is 480384. Scaling up
  // from the first of the 2001 elements would suggest about 200 million.
  ASSERT_EQ(out.size(), 100000u + 2000 * 8);
  EXPECT_LE(out.capacity(), 4 * out.size() + 16384);
}

TEST(Renderers, MillionDeepDocument) {
  constexpr int depth = 1000000;
  Html h = toHtml("core");
  for (int i = 0; i < depth; ++i) h = tag("i", std::move(h));
  const std::string out = showHtmlFragment(h);
  // Each level adds 3 bytes of start tag and 4 of end tag; the last 4 are the word core.
  EXPECT_EQ(out.size(), depth * 7u + 4);
  EXPECT_EQ(out.substr(0, 6), "<i><i>");
  EXPECT_EQ(out.substr(out.size() - 8), "</i></i>");
  // The other writers walk the same way; their indentation grows with depth,
  // so a shallower tree keeps the output small.
  Html g = toHtml("c");
  for (int i = 0; i < 2000; ++i) g = tag("b", std::move(g));
  EXPECT_EQ(renderHtmlFragment(g).substr(0, 8), "<b\n><b\n ");
  EXPECT_EQ(prettyHtmlFragment(g).substr(0, 12), "<b>\n   <b>\n ");
}

}  // namespace
}  // namespace vellum
