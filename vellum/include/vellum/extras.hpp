#pragma once
// Ready-made document pieces: hot links, text pieces and entities, lists and
// form inputs.
//
//   using namespace vellum;
//   Html nav = toHtml(hotlink("/a?x=1&y=2", toHtml("next")));
//                       // <a href="/a?x=1&amp;y=2">next</a>
//   Html form = gui("/login") << (textfield("user") + submit("go", "Log in"));
//
// | call                       | compact text                                       |
// |----------------------------|----------------------------------------------------|
// | lineToHtml("a b")          | a&nbsp;b                                           |
// | linesToHtml({"a", "b"})    | a<br />b                                           |
// | checkbox("n", "v")         | <input type="checkbox" name="n" id="n" value="v" /> |
// | textfield("")              | <input type="text" />                              |
// | menu("m", {toHtml("x")})   | <select name="m"><option><p>x</p></option></select> |
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vellum/export.hpp"
#include "vellum/html.hpp"
#include "vellum/vocabulary.hpp"

namespace vellum {

// A link held as data until it becomes an "a" element.
struct HotLink {
  std::string hotLinkURL;  // stored unescaped
  Html hotLinkContents;
  std::vector<HtmlAttr> hotLinkAttributes;

  // `!`: the attributes follow the existing ones.
  [[nodiscard]] HotLink operator[](const std::vector<HtmlAttr>& attrs) const {
    HotLink out = *this;
    out.hotLinkAttributes.insert(out.hotLinkAttributes.end(), attrs.begin(), attrs.end());
    return out;
  }
  [[nodiscard]] HotLink operator[](std::initializer_list<HtmlAttr> attrs) const {
    return (*this)[std::vector<HtmlAttr>(attrs)];
  }
  [[nodiscard]] HotLink operator[](const HtmlAttr& attr) const { return (*this)[{attr}]; }
};
template <>
inline constexpr bool isVellumValue<HotLink> = true;

[[nodiscard]] inline HotLink addAttrs(const HotLink& h, const std::vector<HtmlAttr>& attrs) { return h[attrs]; }
// One "a" element: href (escaped URL), the further attributes, the contents.
[[nodiscard]] VELLUM_API Html toHtml(const HotLink& link);
[[nodiscard]] inline HotLink hotlink(std::string url, Html contents) {
  return HotLink{std::move(url), std::move(contents), {}};
}
// HotLink {hotLinkURL = "u", hotLinkContents = ..., hotLinkAttributes = [...]};
// in parentheses at precedence 11 or more.
VELLUM_API void showsPrec(std::string& out, int precedence, const HotLink& link);
[[nodiscard]] VELLUM_API std::string show(const HotLink& link);
[[nodiscard]] VELLUM_API std::string show(const std::vector<HotLink>& links);
VELLUM_API std::ostream& operator<<(std::ostream& os, const HotLink& link);

// ---- text pieces -----------------------------------------------------------

inline constexpr FixedHtml copyright{FixedHtml::Kind::Text, "&copy;"};
inline constexpr FixedHtml spaceHtml{FixedHtml::Kind::Text, "&nbsp;"};
inline constexpr FixedHtml bullet{FixedHtml::Kind::Text, "&#149;"};

[[nodiscard]] inline Html stringToHtml(std::string_view s) { return toHtml(s); }
// "&", the name, ";" (not escaped).
[[nodiscard]] VELLUM_API Html primHtmlChar(std::string_view entity);
inline constexpr Element p{"p"};
// Escaped text with every blank written "&nbsp;".
[[nodiscard]] VELLUM_API Html lineToHtml(std::string_view line);
// The lines with a "br" between each two.
[[nodiscard]] VELLUM_API Html linesToHtml(const std::vector<std::string>& lines);

// ---- lists -----------------------------------------------------------------

template <HTML A, HTML B>
[[nodiscard]] Html defList(const std::vector<std::pair<A, B>>& items) {
  using namespace strict::vocabulary;
  Html content;
  for (const auto& [t, d] : items) {
    content += dterm << t;
    content += ddef << d;
  }
  return dlist(std::move(content));
}
template <HTML T>
[[nodiscard]] Html unordList(const std::vector<T>& items) {
  Html content;
  for (const auto& x : items) content += strict::vocabulary::li << x;
  return strict::vocabulary::ulist(std::move(content));
}
template <HTML T>
[[nodiscard]] Html ordList(const std::vector<T>& items) {
  Html content;
  for (const auto& x : items) content += strict::vocabulary::li << x;
  return strict::vocabulary::olist(std::move(content));
}

// ---- forms -----------------------------------------------------------------

// An "input" element: type, then name and id when the name is not empty, then
// the further attributes.
[[nodiscard]] VELLUM_API Html widget(std::string_view type, std::string_view name, const std::vector<HtmlAttr>& attrs);
[[nodiscard]] VELLUM_API Html checkbox(std::string_view name, std::string_view value);
[[nodiscard]] VELLUM_API Html hidden(std::string_view name, std::string_view value);
[[nodiscard]] VELLUM_API Html radio(std::string_view name, std::string_view value);
[[nodiscard]] VELLUM_API Html reset(std::string_view name, std::string_view value);
[[nodiscard]] VELLUM_API Html submit(std::string_view name, std::string_view value);
[[nodiscard]] VELLUM_API Html password(std::string_view name);
[[nodiscard]] VELLUM_API Html textfield(std::string_view name);
[[nodiscard]] VELLUM_API Html afile(std::string_view name);
[[nodiscard]] VELLUM_API Html clickmap(std::string_view name);
// A "form" that posts its content to the action.
[[nodiscard]] VELLUM_API HtmlFn gui(std::string action);
// A "select" with one "option" per choice, each choice inside a "p".
[[nodiscard]] VELLUM_API Html menu(std::string_view name, const std::vector<Html>& choices);

}  // namespace vellum
