#pragma once
// The three renderers of Vellum, which differ only in where they break lines.
//
//   Html h = tag("body", tag("p", toHtml("Hi")));
//   showHtmlFragment(h)    // <body><p>Hi</p></body>
//   renderHtmlFragment(h)  // <body\n><p\n  >Hi</p\n  ></body\n>
//   prettyHtmlFragment(h)  // <body>\n   <p>\n      Hi\n   </p>\n</body>\n
//
// | element                              | compact       | render (level n)          | pretty (one line)  |
// |--------------------------------------|---------------|---------------------------|--------------------|
// | text                                 | as stored     | as stored, no break       | as stored          |
// | empty-element name, content noHtml   | `<br a="v" />`| `<br a="v"` nl(n) ` />`   | `<br a="v" />`     |
// | any other element                    | `<p>..</p>`   | `<p` nl(n) `>`.. `</p` nl(n) `>` | open, children +3 blanks, close |
//
// nl(n) is a line feed, n/8 tabs and n%8 blanks; children render at n + 2.
// The renderers never escape, write into one growing buffer and walk the tree
// without recursion, so any depth of nesting renders.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "vellum/export.hpp"
#include "vellum/html.hpp"

namespace vellum {

// The names written as empty elements ("<br />") when their content is noHtml.
inline constexpr std::array<std::string_view, 13> validHtmlITags = {
    "area", "base", "basefont", "br", "col", "frame", "hr", "img", "input", "isindex", "link", "meta", "param"};

[[nodiscard]] VELLUM_API bool isValidHtmlITag(std::string_view name) noexcept;

// nl(level); a negative level is std::invalid_argument.
[[nodiscard]] VELLUM_API std::string lineBreak(std::int64_t level);

// "<", the name, the attributes, the line break, " />" or ">", then `following`.
[[nodiscard]] VELLUM_API std::string renderTag(bool empty, std::string_view name, const std::vector<HtmlAttr>& attrs,
                                               std::string_view lineBreak, std::string_view following = {});
// "</", the name, the line break, ">", then `following`.
[[nodiscard]] VELLUM_API std::string renderEndTag(std::string_view name, std::string_view lineBreak,
                                                  std::string_view following = {});

// ---- one element ---------------------------------------------------------------

// Appends the compact text of the element to `out`.
VELLUM_API void showHtmlElement(const HtmlElement& e, std::string& out);
// Appends the render-style text of the element at `level` to `out`.
VELLUM_API void renderHtmlElement(std::int64_t level, const HtmlElement& e, std::string& out);
// The pretty lines of the element, without line feeds at their ends.
[[nodiscard]] VELLUM_API std::vector<std::string> prettyHtmlElement(const HtmlElement& e);

// ---- fragments -----------------------------------------------------------------

VELLUM_API void showHtmlFragmentTo(std::string& out, const Html& h);
VELLUM_API void renderHtmlFragmentTo(std::string& out, const Html& h);
VELLUM_API void prettyHtmlFragmentTo(std::string& out, const Html& h);

template <HTML T>
[[nodiscard]] std::string showHtmlFragment(const T& x) {
  std::string out;
  showHtmlFragmentTo(out, toHtml(x));
  return out;
}
template <HTML T>
[[nodiscard]] std::string renderHtmlFragment(const T& x) {
  std::string out;
  renderHtmlFragmentTo(out, toHtml(x));
  return out;
}
template <HTML T>
[[nodiscard]] std::string prettyHtmlFragment(const T& x) {
  std::string out;
  prettyHtmlFragmentTo(out, toHtml(x));
  return out;
}

// ---- documents -----------------------------------------------------------------

// The document type text directly followed by the compact root element.
template <HTML T>
[[nodiscard]] std::string showHtmlInternal(std::string_view docType, const T& x) {
  std::string out(docType);
  showHtmlFragmentTo(out, mkHtml(x));
  return out;
}
// The document type text, "\n", the render-style root element, "\n".
template <HTML T>
[[nodiscard]] std::string renderHtmlInternal(std::string_view docType, const T& x) {
  std::string out(docType);
  out += '\n';
  renderHtmlFragmentTo(out, mkHtml(x));
  out += '\n';
  return out;
}
// The document type text, "\n", the pretty lines of the root element.
template <HTML T>
[[nodiscard]] std::string prettyHtmlInternal(std::string_view docType, const T& x) {
  std::string out(docType);
  out += '\n';
  prettyHtmlFragmentTo(out, mkHtml(x));
  return out;
}

// An attribute whose value is the render-style text of `h`.  So that the value
// cannot end the attribute or open a tag, its "<" and '"' are written "&lt;"
// and "&quot;"; text that was escaped on entry holds neither and is unchanged.
[[nodiscard]] VELLUM_API HtmlAttr htmlAttr(std::string name, const Html& h);

// ---- display -------------------------------------------------------------------

// These join the language's display (lumo/show.hpp): lumo::show(x) and
// lumo::showsPrec(out, prec, x) work on every Vellum value.
//
// | value                  | display                                          |
// |------------------------|--------------------------------------------------|
// | Html                   | its render-style fragment text (precedence ignored) |
// | list of Html           | the texts concatenated, no brackets              |
// | HtmlAttr               | name=value, the value as a string literal        |
// | list of HtmlAttr       | [a="1",b="2"]                                    |
VELLUM_API void showsPrec(std::string& out, int precedence, const Html& h);
VELLUM_API void showsPrec(std::string& out, int precedence, const std::vector<Html>& hs);
VELLUM_API void showsPrec(std::string& out, int precedence, const HtmlAttr& a);
[[nodiscard]] VELLUM_API std::string show(const Html& h);
[[nodiscard]] VELLUM_API std::string show(const std::vector<Html>& hs);
[[nodiscard]] VELLUM_API std::string show(const HtmlAttr& a);
[[nodiscard]] VELLUM_API std::string show(const std::vector<HtmlAttr>& as);
VELLUM_API std::ostream& operator<<(std::ostream& os, const Html& h);
VELLUM_API std::ostream& operator<<(std::ostream& os, const HtmlAttr& a);

}  // namespace vellum
