#include "vellum/html.hpp"

#include <charconv>

#include "lumo/exceptions.hpp"
#include "vellum/render.hpp"

namespace vellum {

namespace {

void appendCodePointRef(std::string& out, std::uint32_t cp) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, cp);
  out += "&#";
  out.append(buf, r.ptr);
  out += ';';
}

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i.
// Malformed input (stray continuation bytes, overlong forms, surrogates,
// values past U+10FFFF, truncated sequences) gives U+FFFD for one byte.
std::uint32_t decodeUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  constexpr std::uint32_t bad = 0xFFFD;
  int len;
  std::uint32_t cp;
  if (b0 < 0xC2) {
    ++i;
    return bad;  // continuation byte or overlong two-byte lead
  } else if (b0 < 0xE0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 < 0xF0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if (b0 < 0xF5) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return bad;
  }
  if (i + len > s.size()) {
    ++i;
    return bad;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return bad;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    ++i;
    return bad;
  }
  i += len;
  return cp;
}

inline const char* asciiEscape(unsigned char c) {
  switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return "&quot;";
    default: return nullptr;
  }
}

}  // namespace

// ---- nodes -------------------------------------------------------------------

namespace detail {

// A document nested a million deep must not unwind a million destructor
// frames: the contents of nodes owned by nobody else are taken apart here,
// one level at a time, before this node's own members go.
Node::~Node() {
  if (content.empty()) return;
  std::vector<Html> pending;
  pending.push_back(std::move(content));
  const auto takeApart = [&pending](const HtmlElement& e) {
    // Only a node that dies with its owner is taken apart; a shared one keeps its content.
    if (e.soleOwner()) {
      Node& n = const_cast<Node&>(e.node());
      if (!n.content.empty()) pending.push_back(std::move(n.content));
    }
  };
  while (!pending.empty()) {
    Html h = std::move(pending.back());
    pending.pop_back();
    if (h.many_) {
      if (h.many_->refs.load(std::memory_order_acquire) != 1) continue;  // someone else keeps them
      for (const HtmlElement& e : h.many_->items) takeApart(e);
    } else {
      takeApart(h.one_);
    }
  }
}

const std::vector<HtmlAttr>& Node::attrs() const noexcept {
  static const std::vector<HtmlAttr> none;
  return attrList ? *attrList : none;
}

void release(const Node* n) noexcept {
  if (n->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete n;
}

void release(Block* b) noexcept {
  if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b;
}

}  // namespace detail

HtmlElement HtmlString(std::string text) {
  auto* n = new detail::Node;
  n->text = std::move(text);
  return HtmlElement(n);
}

HtmlElement HtmlTag(std::string name, std::vector<HtmlAttr> attrs, Html content) {
  auto* n = new detail::Node;
  n->emptyName = isValidHtmlITag(name);
  n->text = std::move(name);
  if (!attrs.empty()) n->attrList = std::make_unique<const std::vector<HtmlAttr>>(std::move(attrs));
  n->content = std::move(content);
  n->isTag = true;
  return HtmlElement(n);
}

const std::string& markupTag(const HtmlElement& e) {
  if (!e.isHtmlTag()) throw lumo::RecordFieldError("markupTag");
  return e.node().text;
}
const std::vector<HtmlAttr>& markupAttrs(const HtmlElement& e) {
  if (!e.isHtmlTag()) throw lumo::RecordFieldError("markupAttrs");
  return e.node().attrs();
}
const Html& markupContent(const HtmlElement& e) {
  if (!e.isHtmlTag()) throw lumo::RecordFieldError("markupContent");
  return e.node().content;
}

// ---- Html --------------------------------------------------------------------

Html::Html(std::vector<HtmlElement> elements) {
  if (elements.size() == 1) {
    one_ = std::move(elements.front());
  } else if (!elements.empty()) {
    many_ = new detail::Block;
    many_->items = std::move(elements);
  }
}

// The elements as a vector that this value alone owns, ready to grow.
std::vector<HtmlElement>& Html::makeUnique() {
  if (!many_) {
    many_ = new detail::Block;
    if (one_.node_) many_->items.push_back(std::move(one_));
  } else if (many_->refs.load(std::memory_order_acquire) != 1) {
    auto* copy = new detail::Block;
    copy->items = many_->items;
    detail::release(many_);
    many_ = copy;
  }
  return many_->items;
}

Html& Html::operator+=(const Html& more) {
  if (more.empty()) return *this;
  if (empty()) {
    *this = more;
    return *this;
  }
  // `more` may share storage with this value (h += h): hold on to its elements.
  const Html keep = more;
  const auto add = keep.elements();
  std::vector<HtmlElement>& mine = makeUnique();
  mine.insert(mine.end(), add.begin(), add.end());
  return *this;
}

Html& Html::operator+=(const HtmlElement& more) {
  if (empty()) {
    one_ = more;
    return *this;
  }
  makeUnique().push_back(more);
  return *this;
}

Html Html::operator[](const std::vector<HtmlAttr>& attrs) const {
  return changeAttrs(*this, [&attrs](const std::vector<HtmlAttr>& old) {
    std::vector<HtmlAttr> all;
    all.reserve(old.size() + attrs.size());
    all.insert(all.end(), old.begin(), old.end());
    all.insert(all.end(), attrs.begin(), attrs.end());
    return all;
  });
}

Html changeAttrs(const Html& h, const AttrRewrite& f) {
  std::vector<HtmlElement> out;
  out.reserve(h.elements().size());
  for (const HtmlElement& e : h.elements()) {
    if (e.isHtmlString()) {
      out.push_back(e);
    } else {
      const detail::Node& n = e.node();
      out.push_back(HtmlTag(n.text, f(n.attrs()), n.content));
    }
  }
  return Html(std::move(out));
}

HtmlFn HtmlFn::operator[](std::vector<HtmlAttr> attrs) const {
  return HtmlFn([f = f_, attrs = std::move(attrs)](Html h) { return f(std::move(h))[attrs]; });
}

HtmlFn changeAttrs(const HtmlFn& g, AttrRewrite f) {
  return HtmlFn([g, f = std::move(f)](Html h) { return changeAttrs(g(std::move(h)), f); });
}

Html stimes(std::int64_t n, const Html& h) {
  if (n < 1) throw lumo::ErrorCall("stimes: positive multiplier expected");
  Html out;
  for (std::int64_t i = 0; i < n; ++i) out += h;
  return out;
}

// ---- escaping ----------------------------------------------------------------

void appendEscaped(std::string& out, std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Copy the longest run that needs no escape in one go.
    std::size_t j = i;
    while (j < s.size()) {
      const auto c = static_cast<unsigned char>(s[j]);
      if (c >= 0x80 || c == '<' || c == '>' || c == '&' || c == '"') break;
      ++j;
    }
    out.append(s.data() + i, j - i);
    i = j;
    if (i == s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (const char* esc = asciiEscape(c)) {
      out += esc;
      ++i;
    } else {
      appendCodePointRef(out, decodeUtf8(s, i));
    }
  }
}

std::string stringToHtmlString(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  appendEscaped(out, utf8);
  return out;
}

std::string stringToHtmlString(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      if (const char* esc = asciiEscape(static_cast<unsigned char>(c))) {
        out += esc;
      } else {
        out += static_cast<char>(c);
      }
    } else {
      // A value past the last code point is no character at all.
      appendCodePointRef(out, c > 0x10FFFF ? 0xFFFD : static_cast<std::uint32_t>(c));
    }
  }
  return out;
}

Html toHtml(std::string_view utf8) {
  if (utf8.empty()) return Html{};
  return Html(HtmlString(stringToHtmlString(utf8)));
}

Html toHtml(std::u32string_view text) {
  if (text.empty()) return Html{};
  return Html(HtmlString(stringToHtmlString(text)));
}

// ---- combinators -------------------------------------------------------------

Html tag(std::string name, Html content) { return Html(HtmlTag(std::move(name), {}, std::move(content))); }

Html itag(std::string name) { return Html(HtmlTag(std::move(name), {}, Html{})); }

Html primHtml(std::string markup) {
  if (markup.empty()) return Html{};
  return Html(HtmlString(std::move(markup)));
}

HtmlAttr strAttr(std::string name, std::string_view value) {
  return HtmlAttr{std::move(name), stringToHtmlString(value)};
}

HtmlAttr intAttr(std::string name, std::int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return HtmlAttr{std::move(name), std::string(buf, r.ptr)};
}

HtmlAttr emptyAttr(std::string name) {
  std::string value = name;
  return HtmlAttr{std::move(name), std::move(value)};
}

}  // namespace vellum
