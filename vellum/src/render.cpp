#include "vellum/render.hpp"

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "lumo/show.hpp"

namespace vellum {

using detail::Node;

bool isValidHtmlITag(std::string_view name) noexcept {
  return std::find(validHtmlITags.begin(), validHtmlITags.end(), name) != validHtmlITags.end();
}

namespace {

void appendLineBreak(std::string& out, std::int64_t level) {
  out += '\n';
  out.append(static_cast<std::size_t>(level / 8), '\t');
  out.append(static_cast<std::size_t>(level % 8), ' ');
}

// Appends `s`, without its line feeds when `stripLf` is set.
inline void put(std::string& out, std::string_view s, bool stripLf) {
  if (!stripLf) {
    out.append(s);
    return;
  }
  for (std::size_t i = 0; i < s.size();) {
    const auto lf = s.find('\n', i);
    const auto end = lf == std::string_view::npos ? s.size() : lf;
    out.append(s.data() + i, end - i);
    i = end + 1;
  }
}

inline void appendOpen(std::string& out, std::string_view name, const std::vector<HtmlAttr>& attrs,
                       bool stripLf) {
  out += '<';
  put(out, name, stripLf);
  for (const HtmlAttr& a : attrs) {
    out += ' ';
    put(out, a.name, stripLf);
    out += "=\"";
    put(out, a.value, stripLf);
    out += '"';
  }
}

// Nodes whose closing text is still to be written, with the elements of their
// content that follow; the walk keeps them on the heap, not on the C++ stack.
struct Frame {
  const HtmlElement* next;
  const HtmlElement* end;
  const Node* tag;  // null for the top level
  std::int64_t level;
};

inline const HtmlElement* first(const Html& h) { return h.elements().data(); }
inline const HtmlElement* last(const Html& h) { return h.elements().data() + h.elements().size(); }

void walkCompact(std::string& out, const HtmlElement* begin, const HtmlElement* end) {
  std::vector<Frame> stack;
  stack.push_back({begin, end, nullptr, 0});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.end) {
      if (f.tag) {
        out += "</";
        out += f.tag->text;
        out += '>';
      }
      stack.pop_back();
      continue;
    }
    const Node& n = (f.next++)->node();
    if (!n.isTag) {
      out += n.text;
    } else if (n.emptyName && n.content.empty()) {
      appendOpen(out, n.text, n.attrs, false);
      out += " />";
    } else {
      appendOpen(out, n.text, n.attrs, false);
      out += '>';
      stack.push_back({first(n.content), last(n.content), &n, 0});
    }
  }
}

void walkRender(std::string& out, std::int64_t level, const HtmlElement* begin, const HtmlElement* end) {
  std::vector<Frame> stack;
  stack.push_back({begin, end, nullptr, level});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.end) {
      if (f.tag) {
        out += "</";
        out += f.tag->text;
        appendLineBreak(out, f.level - 2);
        out += '>';
      }
      stack.pop_back();
      continue;
    }
    const Node& n = (f.next++)->node();
    const std::int64_t at = f.level;
    if (!n.isTag) {
      out += n.text;
    } else if (n.emptyName && n.content.empty()) {
      appendOpen(out, n.text, n.attrs, false);
      appendLineBreak(out, at);
      out += " />";
    } else {
      appendOpen(out, n.text, n.attrs, false);
      appendLineBreak(out, at);
      out += '>';
      stack.push_back({first(n.content), last(n.content), &n, at + 2});
    }
  }
}

// Calls line(depth, text, stripLf) for the pieces of each pretty line; the
// sink adds the 3*depth blanks and the line end.
template <class Sink>
void walkPretty(Sink& sink, const HtmlElement* begin, const HtmlElement* end) {
  std::vector<Frame> stack;
  stack.push_back({begin, end, nullptr, 0});
  std::string line;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.end) {
      if (f.tag) {
        line.assign(static_cast<std::size_t>(3 * (f.level - 1)), ' ');
        line += "</";
        put(line, f.tag->text, true);
        line += '>';
        sink(line);
      }
      stack.pop_back();
      continue;
    }
    const Node& n = (f.next++)->node();
    const auto depth = f.level;
    line.assign(static_cast<std::size_t>(3 * depth), ' ');
    if (!n.isTag) {
      line += n.text;
      sink(line);
    } else if (n.emptyName && n.content.empty()) {
      appendOpen(line, n.text, n.attrs, true);
      line += " />";
      sink(line);
    } else {
      appendOpen(line, n.text, n.attrs, true);
      line += '>';
      sink(line);
      stack.push_back({first(n.content), last(n.content), &n, depth + 1});
    }
  }
}

}  // namespace

std::string lineBreak(std::int64_t level) {
  if (level < 0) throw std::invalid_argument("vellum::lineBreak: negative level");
  std::string out;
  appendLineBreak(out, level);
  return out;
}

std::string renderTag(bool empty, std::string_view name, const std::vector<HtmlAttr>& attrs,
                      std::string_view lineBreakText, std::string_view following) {
  std::string out;
  appendOpen(out, name, attrs, false);
  out += lineBreakText;
  out += empty ? " />" : ">";
  out += following;
  return out;
}

std::string renderEndTag(std::string_view name, std::string_view lineBreakText, std::string_view following) {
  std::string out = "</";
  out += name;
  out += lineBreakText;
  out += '>';
  out += following;
  return out;
}

void showHtmlElement(const HtmlElement& e, std::string& out) { walkCompact(out, &e, &e + 1); }

void renderHtmlElement(std::int64_t level, const HtmlElement& e, std::string& out) {
  if (level < 0) throw std::invalid_argument("vellum::renderHtmlElement: negative level");
  walkRender(out, level, &e, &e + 1);
}

std::vector<std::string> prettyHtmlElement(const HtmlElement& e) {
  std::vector<std::string> lines;
  auto sink = [&lines](const std::string& line) { lines.push_back(line); };
  walkPretty(sink, &e, &e + 1);
  return lines;
}

void showHtmlFragmentTo(std::string& out, const Html& h) { walkCompact(out, first(h), last(h)); }

void renderHtmlFragmentTo(std::string& out, const Html& h) { walkRender(out, 0, first(h), last(h)); }

void prettyHtmlFragmentTo(std::string& out, const Html& h) {
  auto sink = [&out](const std::string& line) {
    out += line;
    out += '\n';
  };
  walkPretty(sink, first(h), last(h));
}

HtmlAttr htmlAttr(std::string name, const Html& h) {
  const std::string text = renderHtmlFragment(h);
  std::string value;
  value.reserve(text.size());
  for (char c : text) {
    if (c == '<') {
      value += "&lt;";
    } else if (c == '"') {
      value += "&quot;";
    } else {
      value += c;
    }
  }
  return HtmlAttr{std::move(name), std::move(value)};
}

void showsPrec(std::string& out, int, const Html& h) { renderHtmlFragmentTo(out, h); }

void showsPrec(std::string& out, int, const std::vector<Html>& hs) {
  for (const Html& h : hs) renderHtmlFragmentTo(out, h);
}

void showsPrec(std::string& out, int, const HtmlAttr& a) {
  out += a.name;
  out += '=';
  lumo::showStringLiteral(out, a.value);
}

std::string show(const Html& h) { return lumo::show(h); }
std::string show(const std::vector<Html>& hs) { return lumo::show(hs); }
std::string show(const HtmlAttr& a) { return lumo::show(a); }
std::string show(const std::vector<HtmlAttr>& as) { return lumo::show(as); }

std::ostream& operator<<(std::ostream& os, const Html& h) { return os << renderHtmlFragment(h); }

std::ostream& operator<<(std::ostream& os, const HtmlAttr& a) { return os << show(a); }

}  // namespace vellum
