/*
 * Renders a whole page: the doctype line, then the content inside an html element that carries the
 * language twice, then a newline.
 */
#include "vellum/documents.hpp"

namespace vellum::strict {

std::string renderHtmlWithLanguage(std::string_view language, const Html& content) {
  // Escaped here because HtmlAttr, unlike strAttr, stores its value as given.
  const std::string lang = stringToHtmlString(language);
  std::string out(docType);
  out += '\n';
  renderHtmlFragmentTo(out, Html(HtmlTag("html",
                                         {strAttr("xmlns", xhtmlNamespace), HtmlAttr{"lang", lang},
                                          HtmlAttr{"xml:lang", lang}},
                                         content)));
  out += '\n';
  return out;
}

}  // namespace vellum::strict
