#include "vellum/render.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>

#include "lumo/show.hpp"

namespace vellum {

using detail::Node;
using detail::TagNode;

bool isValidHtmlITag(std::string_view name) noexcept {
  return std::find(validHtmlITags.begin(), validHtmlITags.end(), name) != validHtmlITags.end();
}

namespace {

// The line breaks of the levels below 64, which every document but the
// deepest uses.
constexpr std::int64_t kShortBreaks = 64;
struct ShortBreak {
  char bytes[16];
  std::uint8_t size;
};
constexpr auto shortBreaks = [] {
  std::array<ShortBreak, kShortBreaks> out{};
  for (std::int64_t level = 0; level < kShortBreaks; ++level) {
    ShortBreak& b = out[level];
    std::size_t i = 0;
    b.bytes[i++] = '\n';
    for (std::int64_t t = 0; t < level / 8; ++t) b.bytes[i++] = '\t';
    for (std::int64_t k = 0; k < level % 8; ++k) b.bytes[i++] = ' ';
    b.size = static_cast<std::uint8_t>(i);
  }
  return out;
}();

// Nodes whose closing text is still to be written, with the elements of their
// content that follow; the walk keeps them on the heap, not on the C++ stack.
struct Frame {
  const HtmlElement* begin;
  const HtmlElement* next;
  const HtmlElement* end;
  const TagNode* tag;  // null for the top level
  std::int64_t level;
};

// Appends to a string through a raw cursor into a small buffer of its own,
// which goes to the string whenever it fills: the small pieces of a tag are
// copied without a call per character, the string grows as appends make it
// grow, and no byte is written twice in the string.
class Writer {
 public:
  // `whole`: the string receives one whole text (not a line at a time).
  explicit Writer(std::string& out, bool whole = true) : out_(out), start_(out.size()), whole_(whole) {}
  Writer(const Writer&) = delete;
  ~Writer() {
    flush();
    // An estimate misled by a large start of a document is given back.
    if (estimated_ && out_.capacity() > 4 * out_.size() + kChunk) out_.shrink_to_fit();
  }

  // Lets the string grow to the size that the walk's progress through its
  // outermost sequence suggests: copied once or twice as it grows, not at
  // every doubling.
  void follow(const std::vector<Frame>* walk) {
    if (whole_) walk_ = walk;
  }

  char* room(std::size_t n) {
    if (len_ + n > cap_) [[unlikely]] makeRoom(n);
    return buf_ + len_;
  }
  // Hands what has been written to the string.
  void flush() {
    if (out_.capacity() - out_.size() < len_) out_.reserve(grownSize());
    out_.append(buf_, len_);
    len_ = 0;
  }
  void put(std::string_view s) {
    std::memcpy(room(s.size()), s.data(), s.size());
    len_ += s.size();
  }
  // The text of a text node.
  void putText(std::string_view s) {
    copyText(room(s.size() + kSlack), s);
    len_ += s.size();
  }
  void put(char c) {
    *room(1) = c;
    ++len_;
  }
  void fill(std::size_t n, char c) {
    char* p = room(n);
    if (n > 32) {
      std::memset(p, c, n);
    } else {
      for (std::size_t i = 0; i < n; ++i) p[i] = c;
    }
    len_ += n;
  }
  // `s` without its line feeds.
  void putStripped(std::string_view s) {
    char* p = room(s.size());
    for (char c : s) {
      if (c != '\n') *p++ = c;
    }
    len_ = static_cast<std::size_t>(p - buf_);
  }
  void lineBreak(std::int64_t level) {
    char* p = room(breakSize<true>(level) + kSlack);
    len_ = static_cast<std::size_t>(breakAt<true>(p, level) - buf_);
  }
  // "<", the name and the attributes, without line feeds (the pretty lines).
  void openStripped(const TagNode& n) {
    put('<');
    putStripped(n.name());
    for (const HtmlAttr& a : n.attrs()) {
      put(' ');
      putStripped(a.name);
      put("=\"");
      putStripped(a.value);
      put('"');
    }
  }

  // The pieces of markup of one node are written in one step each, through
  // a local cursor after one check for room: the cursor stays in a register
  // instead of going through memory with every character stored.

  // "<", the name, the attributes, nl(level) with line breaks, then `end`.
  template <bool kBreaks>
  void startTag(const TagNode& n, std::int64_t level, std::string_view end) {
    char* p = room(openSize(n) + breakSize<kBreaks>(level) + end.size() + kSlack);
    p = openAt(p, n);
    p = breakAt<kBreaks>(p, level);
    std::memcpy(p, end.data(), end.size());
    len_ = static_cast<std::size_t>(p + end.size() - buf_);
  }
  // "</", the name, nl(level) with line breaks, ">".
  template <bool kBreaks>
  void endTag(std::string_view name, std::int64_t level) {
    char* p = room(name.size() + 3 + breakSize<kBreaks>(level) + kSlack);
    p = closeAt<kBreaks>(p, name, level);
    len_ = static_cast<std::size_t>(p - buf_);
  }
  // The element with its one text, start tag, text and end tag at `level`.
  template <bool kBreaks>
  void element(const TagNode& n, std::string_view text, std::int64_t level) {
    const std::size_t brk = breakSize<kBreaks>(level);
    char* p = room(openSize(n) + text.size() + n.name().size() + 4 + 2 * brk + kSlack);
    p = openAt(p, n);
    p = breakAt<kBreaks>(p, level);
    *p++ = '>';
    p = copyText(p, text);
    p = closeAt<kBreaks>(p, n.name(), level);
    len_ = static_cast<std::size_t>(p - buf_);
  }

 private:
  static constexpr std::size_t kChunk = 16384;
  static constexpr double kMaxLeap = 64;
  __attribute__((noinline)) void makeRoom(std::size_t n) {
    flush();
    if (n > cap_) {  // a piece larger than the buffer: a buffer of its size
      big_.reset(new char[n]);
      buf_ = big_.get();
      cap_ = n;
    }
  }
  static std::size_t openSize(const TagNode& n) {
    std::size_t size = 1 + n.name().size();
    if (const auto* attrs = n.attrList.get()) {
      for (const HtmlAttr& a : *attrs) size += a.name.size() + a.value.size() + 4;
    }
    return size;
  }
  static char* openAt(char* p, const TagNode& n) {
    *p++ = '<';
    p = copyText(p, n.name());
    if (const auto* attrs = n.attrList.get()) {
      for (const HtmlAttr& a : *attrs) {
        *p++ = ' ';
        p = copy(p, a.name);
        *p++ = '=';
        *p++ = '"';
        p = copy(p, a.value);
        *p++ = '"';
      }
    }
    return p;
  }
  template <bool kBreaks>
  static char* closeAt(char* p, std::string_view name, std::int64_t level) {
    *p++ = '<';
    *p++ = '/';
    p = copyText(p, name);
    p = breakAt<kBreaks>(p, level);
    *p++ = '>';
    return p;
  }
  template <bool kBreaks>
  static std::size_t breakSize(std::int64_t level) {
    if constexpr (!kBreaks) return 0;
    if (level < kShortBreaks) return shortBreaks[level].size;
    return static_cast<std::size_t>(1 + level / 8 + level % 8);
  }
  // A short break is one fixed-size copy of the prepared text, of which the
  // line break is a prefix (within the slack of the room).
  template <bool kBreaks>
  static char* breakAt(char* p, std::int64_t level) {
    if constexpr (!kBreaks) return p;
    if (level < kShortBreaks) {
      const auto& text = shortBreaks[level];
      std::memcpy(p, text.bytes, sizeof text.bytes);
      return p + text.size;
    }
    *p++ = '\n';
    for (std::int64_t i = 0; i < level / 8; ++i) *p++ = '\t';
    for (std::int64_t i = 0; i < level % 8; ++i) *p++ = ' ';
    return p;
  }
  // At least twice the capacity, so that growth stays linear whatever the
  // estimate says; more when the part of the outermost sequence of several
  // elements written so far says the whole needs more, but never more than
  // kMaxLeap times what has been written.  Capacities are powers of two, as
  // doubling would give (the allocator keeps reusing the same sizes).
  std::size_t grownSize() {
    const std::size_t need = out_.size() + len_;
    std::size_t size = std::max(need, 2 * out_.capacity());
    if (!walk_) return size;
    for (const Frame& f : *walk_) {
      const auto total = f.end - f.begin;
      if (total < 2) continue;
      // The element at next - 1 is under way: count it half done.
      const double done = (static_cast<double>(f.next - f.begin) - 0.5) / static_cast<double>(total);
      const double whole = static_cast<double>(need - start_) / done * 1.0625 + static_cast<double>(start_);
      const double most = static_cast<double>(need) * kMaxLeap;
      if (whole > static_cast<double>(size)) {
        size = std::bit_ceil(static_cast<std::size_t>(std::min(whole, most)));
        estimated_ = true;
      }
      break;
    }
    return size;
  }
  // Most names and cell texts are short: such a text is copied as kSlack
  // bytes in one fixed-size move instead of a call per piece, for which every
  // room asked for before a copy has kSlack bytes to spare.  A string's
  // storage always holds capacity() + 1 characters.
  static constexpr std::size_t kSlack = 16;
  static char* copy(char* p, const std::string& s) {
    if (s.size() <= kSlack && s.capacity() + 1 >= kSlack) {
      std::memcpy(p, s.data(), kSlack);
    } else {
      std::memcpy(p, s.data(), s.size());
    }
    return p + s.size();
  }
  // A node keeps kSlack bytes readable past the start of its characters.
  static_assert(kSlack <= detail::Node::kTextSlack);
  static char* copyText(char* p, std::string_view s) {
    if (s.size() <= kSlack) {
      std::memcpy(p, s.data(), kSlack);  // one fixed-size move, no call
    } else {
      std::memcpy(p, s.data(), s.size());
    }
    return p + s.size();
  }
  std::string& out_;
  std::size_t start_;  // the size of the string before this writer
  const bool whole_;
  const std::vector<Frame>* walk_ = nullptr;  // while a walk writes
  bool estimated_ = false;
  char chunk_[kChunk];
  std::unique_ptr<char[]> big_;
  char* buf_ = chunk_;
  std::size_t cap_ = kChunk;
  std::size_t len_ = 0;
};

// Nodes made one after another lie one after another in their slab (see
// node_heap.hpp), and a document is mostly made in the order it is written:
// the memory some way past a node, and past its inline child (made in a
// stream of its own when the children come first), holds the nodes of the
// coming steps.  A prefetch never faults, so running past a slab is harmless.
constexpr std::ptrdiff_t kAheadBytes = 2048;
inline void aheadInMemory(const Node& n) {
  __builtin_prefetch(reinterpret_cast<const char*>(&n) + kAheadBytes);
}
inline void aheadInMemory(const TagNode& n) {
  if (const Node* child = detail::HtmlAccess::inlineNode(n.content)) {
    __builtin_prefetch(reinterpret_cast<const char*>(child) + kAheadBytes);
  }
}

// The text of a content that is one text element, the commonest content of
// all (a cell, a paragraph, a title): such an element is written whole,
// without a visit of its own.
inline const Node* onlyText(const Html& content) {
  const Node* n = detail::HtmlAccess::inlineNode(content);
  return n && !n->isTag ? n : nullptr;
}

inline const HtmlElement* first(const Html& h) { return h.elements().data(); }
inline const HtmlElement* last(const Html& h) { return h.elements().data() + h.elements().size(); }

// The one walk of all three writers: the style says what each kind of node
// writes, at the level of the frame it stands in, and which level its content
// takes.  Styles are inlined into the loop, so each writer keeps a loop of
// its own; the style is taken by value so that the writer it refers to stays
// in a register while characters are stored.
template <class Style>
void walk(Style style, std::int64_t level, const HtmlElement* begin, const HtmlElement* end) {
  std::vector<Frame> stack;
  stack.push_back({begin, begin, end, nullptr, level});
  style.w.follow(&stack);
  struct Unfollow {  // also when the walk is left by an exception
    Writer& w;
    ~Unfollow() { w.follow(nullptr); }
  } unfollow{style.w};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.end) {
      if (f.tag) style.close(*f.tag, f.level);
      stack.pop_back();
      continue;
    }
    const Node& n = (f.next++)->node();
    aheadInMemory(n);
    const std::int64_t at = f.level;
    if (!n.isTag) {
      style.text(n, at);
      continue;
    }
    const TagNode& t = n.tag();
    aheadInMemory(t);
    if (t.emptyName && t.content.empty()) {
      style.empty(t, at);
    } else if (const Node* only = onlyText(t.content)) {
      style.withText(t, *only, at);
    } else {
      const std::int64_t inner = style.open(t, at);
      stack.push_back({first(t.content), first(t.content), last(t.content), &t, inner});
    }
  }
}

// The compact writer, and the render style that is the compact text with a
// line break before each ">" of a tag (its content two levels deeper).
template <bool kLineBreaks>
struct MarkupStyle {
  Writer& w;

  void close(const TagNode& tag, std::int64_t level) { w.endTag<kLineBreaks>(tag.name(), level - 2); }
  void text(const Node& n, std::int64_t) { w.putText(n.text()); }
  void empty(const TagNode& n, std::int64_t at) { w.startTag<kLineBreaks>(n, at, " />"); }
  void withText(const TagNode& n, const Node& t, std::int64_t at) { w.element<kLineBreaks>(n, t.text(), at); }
  std::int64_t open(const TagNode& n, std::int64_t at) {
    w.startTag<kLineBreaks>(n, at, ">");
    return kLineBreaks ? at + 2 : 0;
  }
};

// Writes each pretty line into `w` after 3*depth blanks and calls
// endLine() after it.
template <class EndLine>
struct PrettyStyle {
  Writer& w;
  EndLine endLine;

  void indent(std::int64_t depth) { w.fill(static_cast<std::size_t>(3 * depth), ' '); }
  void endTag(const TagNode& tag, std::int64_t depth) {
    indent(depth);
    w.put("</");
    w.putStripped(tag.name());
    w.put('>');
    endLine();
  }
  void close(const TagNode& tag, std::int64_t level) { endTag(tag, level - 1); }
  void text(const Node& n, std::int64_t depth) {
    indent(depth);
    w.putText(n.text());
    endLine();
  }
  void empty(const TagNode& n, std::int64_t depth) {
    indent(depth);
    w.openStripped(n);
    w.put(" />");
    endLine();
  }
  void withText(const TagNode& n, const Node& t, std::int64_t depth) {
    open(n, depth);
    text(t, depth + 1);
    endTag(n, depth);
  }
  std::int64_t open(const TagNode& n, std::int64_t depth) {
    indent(depth);
    w.openStripped(n);
    w.put('>');
    endLine();
    return depth + 1;
  }
};

void walkCompact(Writer& w, const HtmlElement* begin, const HtmlElement* end) {
  walk(MarkupStyle<false>{w}, 0, begin, end);
}

void walkRender(Writer& w, std::int64_t level, const HtmlElement* begin, const HtmlElement* end) {
  walk(MarkupStyle<true>{w}, level, begin, end);
}

template <class EndLine>
void walkPretty(Writer& w, EndLine endLine, const HtmlElement* begin, const HtmlElement* end) {
  walk(PrettyStyle<EndLine>{w, endLine}, 0, begin, end);
}

void appendOpen(std::string& out, std::string_view name, const std::vector<HtmlAttr>& attrs) {
  out += '<';
  out += name;
  for (const HtmlAttr& a : attrs) {
    out += ' ';
    out += a.name;
    out += "=\"";
    out += a.value;
    out += '"';
  }
}

}  // namespace

std::string lineBreak(std::int64_t level) {
  if (level < 0) throw std::invalid_argument("vellum::lineBreak: negative level");
  std::string out;
  Writer(out).lineBreak(level);
  return out;
}

std::string renderTag(bool empty, std::string_view name, const std::vector<HtmlAttr>& attrs,
                      std::string_view lineBreakText, std::string_view following) {
  std::string out;
  appendOpen(out, name, attrs);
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

void showHtmlElement(const HtmlElement& e, std::string& out) {
  Writer w(out);
  walkCompact(w, &e, &e + 1);
}

void renderHtmlElement(std::int64_t level, const HtmlElement& e, std::string& out) {
  if (level < 0) throw std::invalid_argument("vellum::renderHtmlElement: negative level");
  Writer w(out);
  walkRender(w, level, &e, &e + 1);
}

std::vector<std::string> prettyHtmlElement(const HtmlElement& e) {
  std::vector<std::string> lines;
  std::string line;
  Writer w(line, false);
  walkPretty(w, [&] {
    w.flush();
    lines.push_back(std::move(line));
    line.clear();
  }, &e, &e + 1);
  return lines;
}

void showHtmlFragmentTo(std::string& out, const Html& h) {
  Writer w(out);
  walkCompact(w, first(h), last(h));
}

void renderHtmlFragmentTo(std::string& out, const Html& h) {
  Writer w(out);
  walkRender(w, 0, first(h), last(h));
}

void prettyHtmlFragmentTo(std::string& out, const Html& h) {
  Writer w(out);
  walkPretty(w, [&w] { w.put('\n'); }, first(h), last(h));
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
