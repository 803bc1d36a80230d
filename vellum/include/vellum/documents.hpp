#pragma once
// The three XHTML 1.0 document types: their declarations and documents.
//
//   using namespace vellum::strict::vocabulary;
//   std::string page = vellum::strict::renderHtml(
//       (header << (thetitle << "Hello")) + (body << (paragraph << "Hi")));
//
// | function               | text                                                  |
// |------------------------|-------------------------------------------------------|
// | showHtml(x)            | docType, then the compact root element (no line feed) |
// | renderHtml(x)          | docType "\n", the render-style root element, "\n"     |
// | prettyHtml(x)          | docType "\n", the pretty lines of the root element    |
// | renderHtmlWithLanguage | (Strict only) as renderHtml, the root with lang and xml:lang |
//
// The root element is "html" with the XHTML namespace, around toHtml(x).
#include <string>
#include <string_view>

#include "vellum/render.hpp"
#include "vellum/vocabulary.hpp"

// The three documents differ in their declaration alone: each namespace gets
// the same showHtml, renderHtml and prettyHtml over its own docType.
#define VELLUM_DOCUMENT_FUNCTIONS(declaration)                                                     \
  template <HTML T>                                                                                \
  [[nodiscard]] std::string showHtml(const T& x) { return showHtmlInternal(declaration, x); }     \
  template <HTML T>                                                                                \
  [[nodiscard]] std::string renderHtml(const T& x) { return renderHtmlInternal(declaration, x); } \
  template <HTML T>                                                                                \
  [[nodiscard]] std::string prettyHtml(const T& x) { return prettyHtmlInternal(declaration, x); }

namespace vellum::strict {
using namespace vocabulary;

inline constexpr std::string_view docType =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";

VELLUM_DOCUMENT_FUNCTIONS(docType)

// A Strict document whose root carries the language code as "lang" and
// "xml:lang" (escaped), in render style.
[[nodiscard]] VELLUM_API std::string renderHtmlWithLanguage(std::string_view language, const Html& content);
template <HTML T>
[[nodiscard]] std::string renderHtmlWithLanguage(std::string_view language, const T& x) {
  return renderHtmlWithLanguage(language, toHtml(x));
}
}  // namespace vellum::strict

namespace vellum::transitional {
using namespace vocabulary;

inline constexpr std::string_view docType =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";

VELLUM_DOCUMENT_FUNCTIONS(docType)
}  // namespace vellum::transitional

namespace vellum::frameset {
using namespace vocabulary;

inline constexpr std::string_view docType =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd\">";

VELLUM_DOCUMENT_FUNCTIONS(docType)
}  // namespace vellum::frameset

#undef VELLUM_DOCUMENT_FUNCTIONS
