#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "lumo/exceptions.hpp"
#include "test_support.hpp"

namespace vellum {
namespace {

using test::compact;

TEST(Escaping, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"<>&\"", "&lt;&gt;&amp;&quot;"},
      {"it's\n\tok", "it's\n\tok"},  // apostrophe and control characters are copied
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"caf\xC3\xA9", "caf&#233;"},
      {"\xF0\x9F\x98\x80", "&#128512;"},                     // above 65535: the full value
      {"\xE2\x82\xAC", "&#8364;"},
      {"\x80", "&#65533;"},                                  // stray continuation byte
      {"\xC3", "&#65533;"},                                  // truncated sequence
      {"\xC0\xAF", "&#65533;&#65533;"},                      // overlong form
      {"\xED\xA0\x80", "&#65533;&#65533;&#65533;"},          // encoded surrogate
      {"&amp;", "&amp;amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(stringToHtmlString(c.in), c.out) << c.in;
}

// Every byte that starts no well-formed sequence is one U+FFFD of its own, and
// the bytes after it are read afresh: a valid character after a bad byte survives.
TEST(Escaping, MalformedUtf8) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\xE0\x80\x80", "&#65533;&#65533;&#65533;"},              // overlong three-byte form
      {"\xF0\x80\x80\x80", "&#65533;&#65533;&#65533;&#65533;"},  // overlong four-byte form
      {"\xF4\x90\x80\x80", "&#65533;&#65533;&#65533;&#65533;"},  // above U+10FFFF
      {"\xF5\x80", "&#65533;&#65533;"},                           // lead byte of nothing
      {"\xF4\x8F\xBF\xBF", "&#1114111;"},                        // U+10FFFF itself
      {"\xED\x9F\xBF", "&#55295;"},                               // just below the surrogates
      {"\xE2\x82" "A", "&#65533;&#65533;A"},                       // cut off by a character
      {"\xF0\x9F\x98", "&#65533;&#65533;&#65533;"},               // cut off by the end
      {"\xC3\xC3\xA9", "&#65533;&#233;"},                         // a lead byte before a sequence
      {"\xE2\x82<", "&#65533;&#65533;&lt;"},                       // an escape right after
  };
  for (const auto& c : cases) EXPECT_EQ(stringToHtmlString(c.in), c.out) << c.in;
}

TEST(Escaping, CodePoints) {
  EXPECT_EQ(stringToHtmlString(std::u32string(U"\u00e9<\U0001F600'")), "&#233;&lt;&#128512;'");
  EXPECT_EQ(stringToHtmlString(std::u32string(1, char32_t(0xD800))), "&#55296;");
  EXPECT_EQ(stringToHtmlString(std::u32string(1, char32_t(0x110000))), "&#65533;");
}

TEST(Conversion, StringsAndCharacters) {
  EXPECT_TRUE(isNoHtml(toHtml("")));
  const Html lt = toHtml("<");
  ASSERT_EQ(lt.elements().size(), 1u);
  EXPECT_EQ(lt.elements()[0].htmlString(), "&lt;");
  EXPECT_EQ(compact(toHtml(U'\u00e9')), "&#233;");
  EXPECT_EQ(compact(toHtml('&')), "&amp;");
  // A list of characters is one text element.
  EXPECT_EQ(toHtml(std::vector<char32_t>{U'a', U'<'}).elements().size(), 1u);
  // A list of strings: one text element per non-empty string.
  const Html two = toHtml(std::vector<std::string>{"a", "", "b"});
  EXPECT_EQ(two.elements().size(), 2u);
  EXPECT_EQ(toHtml(std::vector<std::string>{"x", ""}).elements().size(), 1u);
  EXPECT_EQ(compact(toHtml(std::vector<std::vector<std::string>>{{"a"}, {"b", "c"}})), "abc");
  EXPECT_TRUE(isNoHtml(toHtml(std::optional<std::string>{})));
  EXPECT_EQ(compact(toHtml(std::optional<std::string>{"x"})), "x");
}

// A type of the program's own joins the conversion interface through ADL.
}  // namespace
}  // namespace vellum

namespace app {
struct Price {
  int cents;
};
vellum::Html toHtml(const Price& p) {
  return vellum::tag("span", vellum::toHtml(std::to_string(p.cents / 100) + "." + std::to_string(p.cents % 100)));
}
}  // namespace app

namespace vellum {
namespace {

TEST(Conversion, UserTypesJoin) {
  static_assert(HTML<app::Price>);
  static_assert(HTML<std::vector<app::Price>>);
  static_assert(!HTML<int>);
  static_assert(!HTML<std::vector<int>>);
  EXPECT_EQ(compact(std::vector<app::Price>{{150}, {275}}), "<span>1.50</span><span>2.75</span>");
  EXPECT_EQ(compact(app::Price{199} + itag("br")), "<span>1.99</span><br />");
}

TEST(Combinators, Basics) {
  EXPECT_TRUE(isNoHtml(noHtml));
  EXPECT_TRUE(isNoHtml(primHtml("")));
  EXPECT_EQ(compact(primHtml("<b>&x</b>")), "<b>&x</b>");
  EXPECT_EQ(compact(tag("p", toHtml("a")) + "b" + itag("hr")), "<p>a</p>b<hr />");
  EXPECT_EQ(intAttr("n", -42).value, "-42");
  EXPECT_EQ(intAttr("n", 3).value, "3");
  EXPECT_EQ(emptyAttr("checked"), (HtmlAttr{"checked", "checked"}));
  EXPECT_EQ(strAttr("title", "a\"b").value, "a&quot;b");
  EXPECT_EQ(htmlAttrPair(HtmlAttr{"n", "v"}), std::make_pair(std::string("n"), std::string("v")));
  const Html root = mkHtml("x");
  EXPECT_EQ(compact(root), "<html xmlns=\"http://www.w3.org/1999/xhtml\">x</html>");
  // Nothing merges adjacent texts or drops empty ones.
  EXPECT_EQ((toHtml("a") + toHtml("b")).elements().size(), 2u);
  EXPECT_EQ(concatHtml(std::vector<std::string>{"a", "b"}).elements().size(), 2u);
  EXPECT_TRUE(isNoHtml(concatHtml(std::vector<Html>{})));
}

TEST(Combinators, JoiningSharesAndDoesNotAlias) {
  Html a = toHtml("a");
  const Html copy = a;
  a += toHtml("b");
  EXPECT_EQ(compact(copy), "a");  // the shared value is not changed in place
  EXPECT_EQ(compact(a), "ab");
  a += a;
  EXPECT_EQ(compact(a), "abab");
  Html built;
  for (int i = 0; i < 1000; ++i) built = std::move(built) + "x";
  EXPECT_EQ(built.elements().size(), 1000u);
}

// Texts and names of every length keep all their characters, on both sides
// of the lengths stored in a node's header and of the short-copy size.
TEST(Fields, TextsAndNamesOfEveryLength) {
  for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 65534u, 65535u, 65536u, 200000u}) {
    std::string text(size, 'x'), name(size, 'n');
    for (std::size_t i = 0; i < size; i += 7) text[i] = static_cast<char>('a' + i % 26);
    if (size) name.back() = 'z';
    const HtmlElement t = HtmlString(text);
    EXPECT_EQ(t.htmlString(), std::optional<std::string_view>(text)) << size;
    EXPECT_EQ(compact(Html(t)), text) << size;
    const HtmlElement e = HtmlTag(name, {HtmlAttr{"a", "b"}}, Html(t) + toHtml("!"));
    EXPECT_EQ(markupTag(e), name) << size;
    EXPECT_EQ(compact(Html(e)), "<" + name + " a=\"b\">" + text + "!</" + name + ">") << size;
    EXPECT_EQ(compact(tag(name, Html(t))), "<" + name + ">" + text + "</" + name + ">") << size;
    EXPECT_EQ(renderHtmlFragment(tag(name, noHtml)), "<" + name + "\n></" + name + "\n>") << size;
  }
}

TEST(Fields, RecordFieldErrors) {
  const HtmlElement text = HtmlString("t");
  const HtmlElement t = HtmlTag("p", {HtmlAttr{"a", "b"}}, toHtml("c"));
  EXPECT_EQ(markupTag(t), "p");
  EXPECT_EQ(markupAttrs(t).size(), 1u);
  EXPECT_EQ(compact(markupContent(t)), "c");
  struct Case {
    std::function<void()> read;
    const char* field;
  } cases[] = {{[&] { (void)markupTag(text); }, "markupTag"},
               {[&] { (void)markupAttrs(text); }, "markupAttrs"},
               {[&] { (void)markupContent(text); }, "markupContent"}};
  for (const auto& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.field;
    } catch (const lumo::RecordFieldError& e) {
      EXPECT_EQ(e.field(), c.field);
    }
  }
}

TEST(Attributes, AddToTopLevelTagsOnly) {
  const Html h = tag("p", tag("b", toHtml("x"))) + "text";
  const Html once = h[{strAttr("a", "1")}];
  EXPECT_EQ(compact(once), "<p a=\"1\"><b>x</b></p>text");
  const Html twice = once[{strAttr("b", "2"), strAttr("a", "3")}];
  EXPECT_EQ(compact(twice), "<p a=\"1\" b=\"2\" a=\"3\"><b>x</b></p>text");
  EXPECT_EQ(compact(addAttrs(h, {emptyAttr("c")})), "<p c=\"c\"><b>x</b></p>text");
}

TEST(Attributes, OnElementFunctionsCommuteWithContent) {
  const Element para{"p"};
  const Html first = para[{strAttr("id", "x")}] << "hi";
  const Html after = (para << "hi")[{strAttr("id", "x")}];
  EXPECT_EQ(compact(first), compact(after));
  EXPECT_EQ(compact(first), "<p id=\"x\">hi</p>");
  const HtmlFn two = para[strAttr("a", "1")][strAttr("b", "2")];
  EXPECT_EQ(compact(two << "z"), "<p a=\"1\" b=\"2\">z</p>");
}

TEST(Attributes, ChangeAttrs) {
  const Html h = tag("p", tag("b", noHtml)[{strAttr("k", "v")}])[{strAttr("a", "1")}] + "t";
  const auto none = [](const std::vector<HtmlAttr>&) { return std::vector<HtmlAttr>{}; };
  EXPECT_EQ(compact(changeAttrs(h, none)), "<p><b k=\"v\"></b></p>t");
  const Element div{"div"};
  const HtmlFn reversed = changeAttrs(div[{strAttr("a", "1"), strAttr("b", "2")}], [](const std::vector<HtmlAttr>& as) {
    return std::vector<HtmlAttr>(as.rbegin(), as.rend());
  });
  EXPECT_EQ(compact(reversed << "x"), "<div b=\"2\" a=\"1\">x</div>");
}

TEST(Combining, Repetition) {
  EXPECT_EQ(compact(stimes(3, toHtml("ab"))), "ababab");
  for (std::int64_t n : {0, -1}) {
    try {
      (void)stimes(n, toHtml("x"));
      ADD_FAILURE();
    } catch (const lumo::ErrorCall& e) {
      EXPECT_EQ(e.message(), "stimes: positive multiplier expected");
      EXPECT_FALSE(e.callSite().has_value());
    }
  }
}

TEST(Display, Attributes) {
  EXPECT_EQ(show(HtmlAttr{"title", "say \"hi\""}), "title=\"say \\\"hi\\\"\"");
  EXPECT_EQ(show(std::vector<HtmlAttr>{{"a", "1"}, {"b", "x\n"}}), "[a=\"1\",b=\"x\\n\"]");
  EXPECT_EQ(show(HtmlAttr{"v", "\xC3\xA9" "1\x0EH\\"}), "v=\"\\233\\&1\\SO\\&H\\\\\"");
}

TEST(Model, SharedBetweenThreads) {
  Html shared = tag("ul", noHtml);
  for (int i = 0; i < 50; ++i) shared = shared + tag("li", toHtml(std::to_string(i)));
  const std::string expected = compact(shared);
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        Html mine = shared;  // copies and drops race on the shared counts
        mine += toHtml("x");
        Html again = mine[{strAttr("k", "v")}];
        ok[t] += compact(shared) == expected && again.elements().size() == 52;
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(ok[t], 2000);
}

std::uint32_t owners(const HtmlElement& e) { return e.node().refs.load(); }

TEST(Model, DeepTreesAreDestroyedWithoutRecursion) {
  test::onSmallStack([] {
    const HtmlElement core = HtmlString("core");
    Html h = Html(core);
    Html middle;
    // Deep enough that a destructor per level would overflow the stack.
    for (int i = 0; i < 50000; ++i) {
      h = tag("div", std::move(h)) + toHtml("x");
      if (i == 1000) middle = h;
    }
    EXPECT_EQ(owners(core), 2u);  // the test and the innermost level
    h = noHtml;
    // The levels above the shared one are gone; it and those below it stay.
    EXPECT_EQ(owners(core), 2u);
    EXPECT_EQ(showHtmlFragment(middle).size(), 1001 * std::string("<div></div>x").size() + 4);
    middle = noHtml;
    EXPECT_EQ(owners(core), 1u);
  });
}

TEST(Combinators, PrependingAndAppendingShareTheLongerList) {
  constexpr int n = 100000;
  Html front, back;
  for (int i = 0; i < n; ++i) {
    const Html x = toHtml(std::to_string(i % 10));
    front = x + front;
    back = back + x;
  }
  ASSERT_EQ(front.elements().size(), std::size_t(n));
  ASSERT_EQ(back.elements().size(), std::size_t(n));
  EXPECT_EQ(compact(front).substr(0, 10), "9876543210");
  EXPECT_EQ(compact(back).substr(0, 10), "0123456789");
  // The list joined to is not copied: each element is counted once in each list.
  EXPECT_EQ(owners(back.elements()[n / 2]), 2u);
  EXPECT_EQ(owners(front.elements()[n / 2]), 2u);
  // Two values joined to the same list in the same place stay apart.
  const Html base = toHtml("b") + toHtml("c");
  const Html one = toHtml("1") + base, two = toHtml("2") + base;
  const Html three = base + toHtml("3"), four = base + toHtml("4");
  const std::string got[] = {compact(base), compact(one), compact(two), compact(three), compact(four)};
  EXPECT_EQ(got[0] + got[1] + got[2] + got[3] + got[4], "bc1bc2bcbc3bc4");
}

TEST(Combining, RepetitionBeyondTheLongestSequence) {
  EXPECT_THROW((void)stimes(std::int64_t(1) << 31, toHtml("a") + toHtml("b")), std::length_error);
  EXPECT_THROW((void)stimes(std::numeric_limits<std::int64_t>::max(), toHtml("a")), std::length_error);
  EXPECT_EQ(stimes(1, toHtml("a") + toHtml("b")).elements().size(), 2u);
}

}  // namespace
}  // namespace vellum
