#include "vellum/html.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

#include "lumo/exceptions.hpp"
#include "lumo/utf8.hpp"
#include "node_heap.hpp"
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
TagNode::~TagNode() {
  if (content.empty()) return;
  std::vector<Html> pending;
  pending.push_back(std::move(content));
  const auto takeApart = [&pending](const HtmlElement& e) {
    // Only a node that dies with its owner is taken apart; a shared one keeps its content.
    if (e.isHtmlTag() && e.soleOwner()) {
      auto& n = const_cast<TagNode&>(e.node().tag());
      if (!n.content.empty()) pending.push_back(std::move(n.content));
    }
  };
  while (!pending.empty()) {
    Html h = std::move(pending.back());
    pending.pop_back();
    if (h.many_) {
      Block& b = *h.many_;
      if (b.refs.load(std::memory_order_acquire) != 1) continue;  // someone else keeps them
      // Every element of the buffer dies with it, also those beyond the view.
      for (std::uint32_t i = b.front.load(std::memory_order_relaxed); i < b.back.load(std::memory_order_relaxed); ++i) {
        takeApart(b.slots()[i]);
      }
    } else {
      takeApart(h.one_);
    }
  }
}

Block* Block::make(std::uint32_t cap, std::uint32_t at) {
  void* p = heap::allocate(sizeof(Block) + sizeof(HtmlElement) * std::size_t(cap));
  return new (p) Block(cap, at);
}

void Block::destroy(Block* b) noexcept {
  HtmlElement* s = b->slots();
  for (std::uint32_t i = b->front.load(std::memory_order_relaxed), e = b->back.load(std::memory_order_relaxed); i < e; ++i) {
    s[i].~HtmlElement();
  }
  const std::size_t bytes = sizeof(Block) + sizeof(HtmlElement) * std::size_t(b->capacity);
  b->~Block();
  heap::release(b, bytes);
}

const std::vector<HtmlAttr>& TagNode::attrs() const noexcept {
  static const std::vector<HtmlAttr> none;
  return attrList ? *attrList : none;
}

namespace {

bool longText(std::size_t size) noexcept { return size >= Node::kLongText; }

// The bytes of a node of `fixed` bytes whose characters, `size` of them, follow.
std::size_t nodeSize(std::size_t fixed, std::size_t size) noexcept {
  return fixed + (longText(size) ? sizeof(std::size_t) : 0) + std::max(size, Node::kTextSlack);
}

// Writes the count and the characters at `at`, right after the node's fixed part.
void placeChars(Node& n, char* at, std::string_view s) noexcept {
  const std::size_t size = s.size();
  if (longText(size)) {
    n.shortSize = Node::kLongText;
    std::memcpy(at, &size, sizeof size);
    at += sizeof size;
  } else {
    n.shortSize = static_cast<std::uint16_t>(size);
  }
  std::memcpy(at, s.data(), size);
}

}  // namespace

void release(const Node* n) noexcept {
  if (n->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    if (n->isTag) {
      const std::size_t bytes = nodeSize(sizeof(TagNode), n->tag().name().size());
      n->tag().~TagNode();
      heap::release(const_cast<TagNode*>(&n->tag()), bytes);
    } else {
      const std::size_t bytes = nodeSize(sizeof(Node), n->text().size());
      n->~Node();
      heap::release(const_cast<Node*>(n), bytes);
    }
  }
}

void release(Block* b) noexcept {
  if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Block::destroy(b);
}

}  // namespace detail

HtmlElement HtmlString(std::string text) {
  using detail::Node;
  auto* n = new (detail::heap::allocate(detail::nodeSize(sizeof(Node), text.size()))) Node;
  detail::placeChars(*n, reinterpret_cast<char*>(n + 1), text);
  return HtmlElement(n);
}

HtmlElement HtmlTag(std::string name, std::vector<HtmlAttr> attrs, Html content) {
  using detail::TagNode;
  std::unique_ptr<const std::vector<HtmlAttr>> attrList;
  if (!attrs.empty()) attrList = std::make_unique<const std::vector<HtmlAttr>>(std::move(attrs));
  auto* n = new (detail::heap::allocate(detail::nodeSize(sizeof(TagNode), name.size()))) TagNode;
  n->emptyName = isValidHtmlITag(name);
  detail::placeChars(*n, reinterpret_cast<char*>(n + 1), name);
  n->attrList = std::move(attrList);
  n->content = std::move(content);
  return HtmlElement(n);
}

std::string markupTag(const HtmlElement& e) {
  if (!e.isHtmlTag()) throw lumo::RecordFieldError("markupTag");
  return std::string(e.node().tag().name());
}
const std::vector<HtmlAttr>& markupAttrs(const HtmlElement& e) {
  if (!e.isHtmlTag()) throw lumo::RecordFieldError("markupAttrs");
  return e.node().tag().attrs();
}
const Html& markupContent(const HtmlElement& e) {
  if (!e.isHtmlTag()) throw lumo::RecordFieldError("markupContent");
  return e.node().tag().content;
}

// ---- Html --------------------------------------------------------------------

namespace {

constexpr std::size_t maxElements = std::numeric_limits<std::uint32_t>::max() / 2;

std::uint32_t checkedLength(std::size_t n) {
  if (n > maxElements) throw std::length_error("vellum::Html: more than 2^31 elements in one sequence");
  return static_cast<std::uint32_t>(n);
}

// Copies the elements into the claimed slots from `at` on.
void fill(detail::Block& b, std::uint32_t at, std::span<const HtmlElement> items) {
  for (const HtmlElement& e : items) new (b.slots() + at++) HtmlElement(e);
}

// Claims n slots of room just before `begin` (just after `end`), if no other
// value has claimed them yet.
bool claimFront(detail::Block& b, std::uint32_t begin, std::uint32_t n) {
  std::uint32_t expected = begin;
  return begin >= n && b.front.compare_exchange_strong(expected, begin - n, std::memory_order_acq_rel);
}
bool claimBack(detail::Block& b, std::uint32_t end, std::uint32_t n) {
  std::uint32_t expected = end;
  return b.capacity - end >= n && b.back.compare_exchange_strong(expected, end + n, std::memory_order_acq_rel);
}

}  // namespace

Html::Html(std::vector<HtmlElement> elements) {
  if (elements.size() == 1) {
    one_ = std::move(elements.front());
  } else if (!elements.empty()) {
    const std::uint32_t n = checkedLength(elements.size());
    many_ = detail::Block::make(n, 0);
    for (std::uint32_t i = 0; i < n; ++i) new (many_->slots() + i) HtmlElement(std::move(elements[i]));
    many_->back.store(n, std::memory_order_relaxed);
    begin_ = 0;
    end_ = n;
  }
}

Html Html::join(const Html& a, const Html& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const auto left = a.elements(), right = b.elements();
  const std::uint32_t n = checkedLength(left.size() + right.size());
  const auto la = static_cast<std::uint32_t>(left.size()), lb = static_cast<std::uint32_t>(right.size());
  // The shorter side is written beside the longer one, in the room of its
  // buffer if it is still free.
  const auto intoRight = [&]() -> std::optional<Html> {
    if (!b.many_ || !claimFront(*b.many_, b.begin_, la)) return std::nullopt;
    Html out(b);
    fill(*out.many_, b.begin_ - la, left);
    out.begin_ -= la;
    return out;
  };
  const auto intoLeft = [&]() -> std::optional<Html> {
    if (!a.many_ || !claimBack(*a.many_, a.end_, lb)) return std::nullopt;
    Html out(a);
    fill(*out.many_, a.end_, right);
    out.end_ += lb;
    return out;
  };
  if (la <= lb) {
    if (auto out = intoRight()) return std::move(*out);
    if (auto out = intoLeft()) return std::move(*out);
  } else {
    if (auto out = intoLeft()) return std::move(*out);
    if (auto out = intoRight()) return std::move(*out);
  }
  // A new buffer twice the size, its room on the side that grows: the side
  // of the shorter list, which is where the next join of the same kind
  // writes.
  const std::uint32_t cap = checkedLength(2 * std::size_t(n) + 6);
  const std::uint32_t at = la <= lb ? cap - n : 0;
  Html out;
  out.many_ = detail::Block::make(cap, at);
  fill(*out.many_, at, left);
  fill(*out.many_, at + la, right);
  out.many_->back.store(at + n, std::memory_order_relaxed);
  out.begin_ = at;
  out.end_ = at + n;
  return out;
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
      const detail::TagNode& n = e.node().tag();
      out.push_back(HtmlTag(std::string(n.name()), f(n.attrs()), n.content));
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
  const auto items = h.elements();
  if (n == 1 || items.empty()) return h;
  const std::size_t total = static_cast<std::uint64_t>(n) > maxElements ? maxElements + 1 : n * items.size();
  std::vector<HtmlElement> all;
  all.reserve(checkedLength(total));
  for (std::int64_t i = 0; i < n; ++i) all.insert(all.end(), items.begin(), items.end());
  return Html(std::move(all));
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
      // Each byte that starts no well-formed sequence (a stray continuation
      // byte, an overlong form, a surrogate, a value past U+10FFFF, a cut-off
      // sequence) is one U+FFFD, so the rest of the text keeps its characters.
      const auto d = lumo::utf8::decodeOne(s.substr(i), lumo::utf8::Malformed::ReplaceEachByte);
      appendCodePointRef(out, static_cast<std::uint32_t>(d.codePoint));
      i += d.length;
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
      appendCodePointRef(out, static_cast<std::uint32_t>(c > lumo::utf8::kMaxCodePoint ? lumo::utf8::kReplacement : c));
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
