/*
 * Builds small pieces of markup from the core element and attribute types: links, entity
 * references, preformatted lines and form controls. Each function returns a new value and keeps no
 * state. The named controls all go through widget, and the text helpers hand finished markup to
 * HtmlString, so any escaping has to happen before that.
 */
#include "vellum/extras.hpp"

#include <ostream>

#include "lumo/show.hpp"
#include "vellum/render.hpp"

namespace vellum {

using namespace strict::vocabulary;

Html toHtml(const HotLink& link) {
  std::vector<HtmlAttr> attrs;
  attrs.reserve(1 + link.hotLinkAttributes.size());
  // The URL comes first, and the link's own attributes follow in their order.
  attrs.push_back(href(link.hotLinkURL));
  attrs.insert(attrs.end(), link.hotLinkAttributes.begin(), link.hotLinkAttributes.end());
  return Html(HtmlTag(std::string(anchor.name()), std::move(attrs), link.hotLinkContents));
}

void showsPrec(std::string& out, int precedence, const HotLink& link) {
  lumo::RecordWriter(out, precedence, "HotLink")
      .field("hotLinkURL", link.hotLinkURL)
      .field("hotLinkContents", link.hotLinkContents)
      .field("hotLinkAttributes", link.hotLinkAttributes)
      .finish();
}

std::string show(const HotLink& link) { return lumo::show(link); }
std::string show(const std::vector<HotLink>& links) { return lumo::show(links); }

std::ostream& operator<<(std::ostream& os, const HotLink& link) { return os << show(link); }

// Takes the entity without its ampersand and semicolon and does not escape it: "copy" gives
// "&copy;".
Html primHtmlChar(std::string_view entity) {
  std::string text = "&";
  text += entity;
  text += ';';
  return Html(HtmlString(std::move(text)));
}

Html lineToHtml(std::string_view line) {
  // Escaping must come before the spaces are replaced, or the ampersand of &nbsp; would itself be
  // escaped. "a <" ends as "a&nbsp;&lt;".
  const std::string escaped = stringToHtmlString(line);
  if (escaped.empty()) return Html{};
  std::string text;
  text.reserve(escaped.size());
  for (char c : escaped) {
    if (c == ' ') {
      text += "&nbsp;";
    } else {
      text += c;
    }
  }
  return Html(HtmlString(std::move(text)));
}

Html linesToHtml(const std::vector<std::string>& lines) {
  Html out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The break stands between lines, not after the last one. An empty line adds nothing itself
    // but keeps its break, so "a", "", "b" gives two breaks in a row.
    if (i) out += br.html();
    out += lineToHtml(lines[i]);
  }
  return out;
}

// An empty name leaves out both the name and the id. The caller's attributes come last, after
// type, name and id.
Html widget(std::string_view type, std::string_view nameText, const std::vector<HtmlAttr>& attrs) {
  std::vector<HtmlAttr> all;
  all.reserve(3 + attrs.size());
  all.push_back(thetype(type));
  if (!nameText.empty()) {
    all.push_back(name(nameText));
    all.push_back(identifier(nameText));
  }
  all.insert(all.end(), attrs.begin(), attrs.end());
  return input[all];
}

Html checkbox(std::string_view n, std::string_view v) { return widget("checkbox", n, {value(v)}); }
Html hidden(std::string_view n, std::string_view v) { return widget("hidden", n, {value(v)}); }
Html radio(std::string_view n, std::string_view v) { return widget("radio", n, {value(v)}); }
Html reset(std::string_view n, std::string_view v) { return widget("reset", n, {value(v)}); }
Html submit(std::string_view n, std::string_view v) { return widget("submit", n, {value(v)}); }
Html password(std::string_view n) { return widget("password", n, {}); }
Html textfield(std::string_view n) { return widget("text", n, {}); }
Html afile(std::string_view n) { return widget("file", n, {}); }
Html clickmap(std::string_view n) { return widget("image", n, {}); }

// Returns a function still waiting for the form's content; the action and method are attached once
// it is applied.
HtmlFn gui(std::string actionText) {
  return form[{action(actionText), method("post")}];
}

// Each choice is wrapped in a paragraph inside its own option, and no choices give an empty
// select.
Html menu(std::string_view nameText, const std::vector<Html>& choices) {
  Html options;
  for (const Html& c : choices) options += option << (paragraph << c);
  return select[{name(nameText)}] << options;
}

}  // namespace vellum
