#pragma once
// The document model of Vellum: immutable, shared trees of XHTML markup, the
// ways values become markup, and escaping.
//
//   using namespace vellum;
//   Html h = tag("p", toHtml("Fish & chips")) + itag("br");
//   h = h[{strAttr("class", "menu")}];          // `!`: attributes on top-level tags
//   // compact text: <p class="menu">Fish &amp; chips</p><br class="menu" />
//
// Text is escaped when it enters the tree and never when the tree is written.
// Character strings are UTF-8; every code point of 128 or above is written as
// a numeric character reference:
//
//   | input              | stored text        |
//   |--------------------|--------------------|
//   | `a<b`              | `a&lt;b`           |
//   | `"x" & 'y'`        | `&quot;x&quot; &amp; 'y'` |
//   | U+00E9             | `&#233;`           |
//   | U+1F600            | `&#128512;`        |
//   | invalid UTF-8 byte | `&#65533;`         |
//
// Operators: `a + b` joins two document parts (at least one a Vellum value),
// `element << x` gives content to an element function, and `x[{attrs...}]`
// appends attributes (also `addAttrs(x, attrs)`).
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vellum/export.hpp"

namespace vellum {

// One attribute: its name and its value in the form in which it is written.
struct HtmlAttr {
  std::string name;
  std::string value;

  friend bool operator==(const HtmlAttr&, const HtmlAttr&) = default;
};

// The pair (name, value).
[[nodiscard]] inline std::pair<std::string, std::string> htmlAttrPair(const HtmlAttr& a) {
  return {a.name, a.value};
}

namespace detail {
struct Node;
struct TagNode;
struct Block;
struct HtmlAccess;
// Reference counts of the shared storage; the last release frees it.
VELLUM_API void release(const Node* n) noexcept;
VELLUM_API void release(Block* b) noexcept;
}  // namespace detail

class Html;

// One element of a document: a text (already escaped, written verbatim) or a
// tag with its name, attributes and content.  A handle on shared, immutable
// storage: copies are cheap.
class VELLUM_API HtmlElement {
 public:
  HtmlElement(const HtmlElement& o) noexcept;
  HtmlElement(HtmlElement&& o) noexcept : node_(o.node_) { o.node_ = nullptr; }
  HtmlElement& operator=(const HtmlElement& o) noexcept {
    HtmlElement copy(o);
    std::swap(node_, copy.node_);
    return *this;
  }
  HtmlElement& operator=(HtmlElement&& o) noexcept {
    std::swap(node_, o.node_);
    return *this;
  }
  ~HtmlElement() {
    if (node_) detail::release(node_);
  }

  [[nodiscard]] bool isHtmlString() const noexcept;
  [[nodiscard]] bool isHtmlTag() const noexcept { return !isHtmlString(); }
  // The stored text of an HtmlString; an HtmlTag has none.
  [[nodiscard]] std::optional<std::string_view> htmlString() const noexcept;

  const detail::Node& node() const noexcept { return *node_; }
  const detail::Node* nodePtr() const noexcept { return node_; }

 private:
  constexpr HtmlElement() noexcept = default;
  explicit HtmlElement(const detail::Node* adopted) noexcept : node_(adopted) {}
  bool soleOwner() const noexcept;
  const detail::Node* node_ = nullptr;
  friend struct detail::TagNode;
  friend class Html;
  friend VELLUM_API HtmlElement HtmlString(std::string text);
  friend VELLUM_API HtmlElement HtmlTag(std::string name, std::vector<HtmlAttr> attrs, Html content);
};

// A sequence of elements in document order.  Copies share the elements; a
// sequence of one element (the content of most tags) is held inline.  A
// longer one is a view of a shared buffer with room at both ends: joining
// writes the shorter side's elements into the room beside the longer side's
// (claimed at most once per place, so the other values that view the buffer
// never change), and the longer list is neither copied nor counted again.
class VELLUM_API Html {
 public:
  constexpr Html() noexcept = default;
  explicit Html(std::vector<HtmlElement> elements);
  Html(HtmlElement element) noexcept : one_(std::move(element)) {}
  Html(const Html& o) noexcept;
  Html(Html&& o) noexcept : one_(std::move(o.one_)), many_(o.many_), begin_(o.begin_), end_(o.end_) {
    o.many_ = nullptr;
    o.begin_ = o.end_ = 0;
  }
  Html& operator=(const Html& o) noexcept {
    Html copy(o);
    swap(copy);
    return *this;
  }
  Html& operator=(Html&& o) noexcept {
    swap(o);
    return *this;
  }
  ~Html() {
    if (many_) detail::release(many_);
  }

  [[nodiscard]] std::span<const HtmlElement> elements() const noexcept;
  [[nodiscard]] bool empty() const noexcept { return !many_ && !one_.node_; }

  // `!`: every top-level tag gets the attributes after its own.
  [[nodiscard]] Html operator[](const std::vector<HtmlAttr>& attrs) const;
  [[nodiscard]] Html operator[](std::initializer_list<HtmlAttr> attrs) const {
    return (*this)[std::vector<HtmlAttr>(attrs)];
  }
  [[nodiscard]] Html operator[](const HtmlAttr& attr) const { return (*this)[{attr}]; }

  Html& operator+=(const Html& more) {
    *this = join(*this, more);
    return *this;
  }
  Html& operator+=(const HtmlElement& more) { return *this += Html(more); }

  // The elements of `a` followed by those of `b`, in time proportional to the
  // shorter of the two.
  [[nodiscard]] static Html join(const Html& a, const Html& b);

 private:
  void swap(Html& o) noexcept {
    std::swap(one_.node_, o.one_.node_);
    std::swap(many_, o.many_);
    std::swap(begin_, o.begin_);
    std::swap(end_, o.end_);
  }
  HtmlElement one_;                // the element of a one-element sequence
  detail::Block* many_ = nullptr;  // the buffer of a longer one,
  std::uint32_t begin_ = 0;        // viewed from begin_
  std::uint32_t end_ = 0;          // to end_
  friend struct detail::TagNode;
  friend struct detail::HtmlAccess;
};

namespace detail {
// Shared storage of one element.  The renderers load every node, so nodes
// are kept small: a text node is this header with the characters right
// after it, and a tag node adds the attributes and the content, with the
// name's characters after those.  The count of a node's characters is here,
// or in front of the characters when it does not fit.  Destruction of deep
// trees is iterative.
struct VELLUM_API Node {
  mutable std::atomic<std::uint32_t> refs{1};
  bool isTag = false;
  bool emptyName = false;         // the name is one of validHtmlITags
  std::uint16_t shortSize = 0;    // the count of the characters, or kLongText

  static constexpr std::uint16_t kLongText = 0xFFFF;
  // A node has this many bytes past its characters' start, so that short
  // characters may be copied in one fixed-size move.
  static constexpr std::size_t kTextSlack = 16;

  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // The text of an HtmlString.
  std::string_view text() const noexcept { return chars(reinterpret_cast<const char*>(this + 1)); }
  // The tag fields; only for a node whose isTag is set.
  const TagNode& tag() const noexcept;

 protected:
  std::string_view chars(const char* at) const noexcept {
    if (shortSize != kLongText) [[likely]] return {at, shortSize};
    std::size_t n;
    std::memcpy(&n, at, sizeof n);
    return {at + sizeof n, n};
  }
};
static_assert(sizeof(Node) == 8);

struct VELLUM_API TagNode : Node {
  std::unique_ptr<const std::vector<HtmlAttr>> attrList;
  Html content;

  TagNode() { isTag = true; }
  ~TagNode();

  std::string_view name() const noexcept { return chars(reinterpret_cast<const char*>(this + 1)); }
  const std::vector<HtmlAttr>& attrs() const noexcept;
};
static_assert(sizeof(TagNode) <= 40, "the renderers load one node per element: keep it small");

inline const TagNode& Node::tag() const noexcept { return static_cast<const TagNode&>(*this); }

// Shared storage of sequences of two or more elements, with its slots
// directly after it (one allocation, no pointer to follow): slots
// [front, back) hold elements, the rest is room that a join may claim.
struct VELLUM_API Block {
  std::atomic<std::uint32_t> refs{1};
  std::atomic<std::uint32_t> front;
  std::atomic<std::uint32_t> back;
  std::uint32_t capacity;

  static Block* make(std::uint32_t capacity, std::uint32_t at);
  static void destroy(Block* b) noexcept;
  HtmlElement* slots() noexcept { return reinterpret_cast<HtmlElement*>(this + 1); }
  const HtmlElement* slots() const noexcept { return reinterpret_cast<const HtmlElement*>(this + 1); }

 private:
  Block(std::uint32_t cap, std::uint32_t at) : front(at), back(at), capacity(cap) {}
};
static_assert(sizeof(Block) % alignof(HtmlElement) == 0);

struct HtmlAccess {
  // The node of a one-element sequence, held inline; null otherwise.
  static const Node* inlineNode(const Html& h) noexcept { return h.one_.nodePtr(); }
};
}  // namespace detail

inline HtmlElement::HtmlElement(const HtmlElement& o) noexcept : node_(o.node_) {
  if (node_) node_->refs.fetch_add(1, std::memory_order_relaxed);
}
inline bool HtmlElement::soleOwner() const noexcept { return node_->refs.load(std::memory_order_acquire) == 1; }
inline bool HtmlElement::isHtmlString() const noexcept { return !node_->isTag; }
inline std::optional<std::string_view> HtmlElement::htmlString() const noexcept {
  if (node_->isTag) return std::nullopt;
  return node_->text();
}

inline Html::Html(const Html& o) noexcept : one_(o.one_), many_(o.many_), begin_(o.begin_), end_(o.end_) {
  if (many_) many_->refs.fetch_add(1, std::memory_order_relaxed);
}
inline std::span<const HtmlElement> Html::elements() const noexcept {
  if (many_) return {many_->slots() + begin_, std::size_t(end_ - begin_)};
  if (one_.node_) return {&one_, 1};
  return {};
}

// The two constructors of HtmlElement.  Nothing is escaped here.
[[nodiscard]] VELLUM_API HtmlElement HtmlString(std::string text);
[[nodiscard]] VELLUM_API HtmlElement HtmlTag(std::string name, std::vector<HtmlAttr> attrs,
                                             Html content);

// Fields; reading a tag field of an HtmlString throws lumo::RecordFieldError.
[[nodiscard]] inline std::span<const HtmlElement> getHtmlElements(const Html& h) noexcept {
  return h.elements();
}
[[nodiscard]] VELLUM_API std::string markupTag(const HtmlElement& e);
[[nodiscard]] VELLUM_API const std::vector<HtmlAttr>& markupAttrs(const HtmlElement& e);
[[nodiscard]] VELLUM_API const Html& markupContent(const HtmlElement& e);

// ---- escaping --------------------------------------------------------------

[[nodiscard]] VELLUM_API std::string stringToHtmlString(std::string_view utf8);
[[nodiscard]] VELLUM_API std::string stringToHtmlString(std::u32string_view text);
// Appends the escaped text to `out`.
VELLUM_API void appendEscaped(std::string& out, std::string_view utf8);

// ---- combinators -----------------------------------------------------------

inline const Html noHtml{};
[[nodiscard]] inline bool isNoHtml(const Html& h) noexcept { return h.empty(); }
[[nodiscard]] VELLUM_API Html tag(std::string name, Html content);
[[nodiscard]] VELLUM_API Html itag(std::string name);
// Raw markup, not escaped; the empty string gives noHtml.
[[nodiscard]] VELLUM_API Html primHtml(std::string markup);

[[nodiscard]] VELLUM_API HtmlAttr strAttr(std::string name, std::string_view value);
[[nodiscard]] VELLUM_API HtmlAttr intAttr(std::string name, std::int64_t value);
[[nodiscard]] VELLUM_API HtmlAttr emptyAttr(std::string name);

// The XHTML namespace name written on every root element.
inline constexpr std::string_view xhtmlNamespace = "http://www.w3.org/1999/xhtml";

// ---- the conversion interface (HTML) ----------------------------------------
//
// A type joins by declaring `vellum::Html toHtml(const T&)` in its own
// namespace (found by argument-dependent lookup), and optionally
// `vellum::Html toHtmlFromList(const std::vector<T>&)`.

[[nodiscard]] inline Html toHtml(const Html& h) { return h; }
[[nodiscard]] VELLUM_API Html toHtml(std::string_view utf8);
[[nodiscard]] inline Html toHtml(const std::string& s) { return toHtml(std::string_view(s)); }
[[nodiscard]] inline Html toHtml(const char* s) { return toHtml(std::string_view(s)); }
[[nodiscard]] VELLUM_API Html toHtml(std::u32string_view text);
[[nodiscard]] inline Html toHtml(const std::u32string& s) { return toHtml(std::u32string_view(s)); }
template <class C>
  requires(std::is_same_v<C, char32_t> || std::is_same_v<C, char>)
[[nodiscard]] Html toHtml(C c) {
  if constexpr (std::is_same_v<C, char32_t>) {
    return toHtml(std::u32string_view(&c, 1));
  } else {
    return toHtml(std::string_view(&c, 1));
  }
}
// A list of characters is one text element, not one per character.
[[nodiscard]] inline Html toHtmlFromList(const std::vector<char32_t>& cs) {
  return toHtml(std::u32string_view(cs.data(), cs.size()));
}
[[nodiscard]] inline Html toHtmlFromList(const std::vector<char>& cs) {
  return toHtml(std::string_view(cs.data(), cs.size()));
}

namespace detail {
template <class T>
concept DirectHtml = requires(const T& x) {
  { toHtml(x) } -> std::same_as<Html>;
};
template <class T>
inline constexpr bool isHtml = DirectHtml<T>;
template <class T, class A>
inline constexpr bool isHtml<std::vector<T, A>> = isHtml<T>;
template <class T>
inline constexpr bool isHtml<std::optional<T>> = isHtml<T>;
}  // namespace detail

template <class T>
concept HTML = detail::isHtml<std::remove_cvref_t<T>>;

template <HTML T>
[[nodiscard]] Html toHtmlFromList(const std::vector<T>& xs);

template <HTML T>
[[nodiscard]] Html toHtml(const std::vector<T>& xs) {
  return toHtmlFromList(xs);
}
template <HTML T>
[[nodiscard]] Html toHtml(const std::optional<T>& x) {
  if (!x) return Html{};
  return toHtml(*x);
}

// The concatenation of toHtml of each value, left to right.
template <HTML T>
[[nodiscard]] Html concatHtml(const std::vector<T>& xs) {
  Html out;
  for (const auto& x : xs) out += toHtml(x);
  return out;
}
template <HTML T>
Html toHtmlFromList(const std::vector<T>& xs) {
  return concatHtml(xs);
}

// The root element of every document: "html" with the XHTML namespace.
template <HTML T>
[[nodiscard]] Html mkHtml(const T& x);

// ---- values that are Vellum's own (the `+` operator needs one) -----------

template <class T>
inline constexpr bool isVellumValue = false;
template <>
inline constexpr bool isVellumValue<Html> = true;

template <class A, class B>
  requires HTML<A> && HTML<B> &&
           (isVellumValue<std::remove_cvref_t<A>> || isVellumValue<std::remove_cvref_t<B>>)
[[nodiscard]] Html operator+(const A& a, const B& b) {
  return Html::join(toHtml(a), toHtml(b));
}
template <class B>
  requires HTML<B>
[[nodiscard]] Html operator+(Html&& a, const B& b) {
  return Html::join(a, toHtml(b));
}

// ---- functions from content to markup ------------------------------------

// An element function made at run time: the result of giving attributes to an
// element, of changeAttrs, or of gui.
class VELLUM_API HtmlFn {
 public:
  explicit HtmlFn(std::function<Html(Html)> f) : f_(std::move(f)) {}
  Html operator()(Html content) const { return f_(std::move(content)); }
  template <HTML T>
  Html operator<<(const T& x) const {
    return f_(toHtml(x));
  }
  [[nodiscard]] HtmlFn operator[](std::vector<HtmlAttr> attrs) const;
  [[nodiscard]] HtmlFn operator[](std::initializer_list<HtmlAttr> attrs) const {
    return (*this)[std::vector<HtmlAttr>(attrs)];
  }
  [[nodiscard]] HtmlFn operator[](const HtmlAttr& attr) const { return (*this)[{attr}]; }

 private:
  std::function<Html(Html)> f_;
};

// A named element function of the vocabulary: `paragraph << "text"`.
class Element {
 public:
  constexpr explicit Element(std::string_view name) : name_(name) {}
  [[nodiscard]] constexpr std::string_view name() const noexcept { return name_; }
  Html operator()(Html content) const { return tag(std::string(name_), std::move(content)); }
  template <HTML T>
  Html operator<<(const T& x) const {
    return (*this)(toHtml(x));
  }
  [[nodiscard]] HtmlFn operator[](std::vector<HtmlAttr> attrs) const {
    return fn()[std::move(attrs)];
  }
  [[nodiscard]] HtmlFn operator[](std::initializer_list<HtmlAttr> attrs) const {
    return (*this)[std::vector<HtmlAttr>(attrs)];
  }
  [[nodiscard]] HtmlFn operator[](const HtmlAttr& attr) const { return (*this)[{attr}]; }
  operator HtmlFn() const { return fn(); }
  [[nodiscard]] HtmlFn fn() const {
    return HtmlFn([n = name_](Html h) { return tag(std::string(n), std::move(h)); });
  }

 private:
  std::string_view name_;
};

// A fixed piece of markup of the vocabulary: an empty element such as `br`, or
// a verbatim text such as `spaceHtml`.
class FixedHtml {
 public:
  enum class Kind { EmptyElement, Text };
  constexpr FixedHtml(Kind kind, std::string_view text) : kind_(kind), text_(text) {}
  [[nodiscard]] Html html() const {
    return kind_ == Kind::EmptyElement ? itag(std::string(text_)) : Html(HtmlString(std::string(text_)));
  }
  operator Html() const { return html(); }
  [[nodiscard]] Html operator[](const std::vector<HtmlAttr>& attrs) const { return html()[attrs]; }
  [[nodiscard]] Html operator[](std::initializer_list<HtmlAttr> attrs) const { return html()[attrs]; }
  [[nodiscard]] Html operator[](const HtmlAttr& attr) const { return html()[attr]; }

 private:
  Kind kind_;
  std::string_view text_;
};
[[nodiscard]] inline Html toHtml(const FixedHtml& f) { return f.html(); }
template <>
inline constexpr bool isVellumValue<FixedHtml> = true;

// The attribute builders of the vocabulary.
class StringAttribute {
 public:
  constexpr explicit StringAttribute(std::string_view name) : name_(name) {}
  [[nodiscard]] HtmlAttr operator()(std::string_view value) const { return strAttr(std::string(name_), value); }
  [[nodiscard]] constexpr std::string_view name() const noexcept { return name_; }

 private:
  std::string_view name_;
};
class IntAttribute {
 public:
  constexpr explicit IntAttribute(std::string_view name) : name_(name) {}
  [[nodiscard]] HtmlAttr operator()(std::int64_t value) const { return intAttr(std::string(name_), value); }
  [[nodiscard]] constexpr std::string_view name() const noexcept { return name_; }

 private:
  std::string_view name_;
};
class ConstantAttribute {
 public:
  constexpr explicit ConstantAttribute(std::string_view name) : name_(name) {}
  operator HtmlAttr() const { return emptyAttr(std::string(name_)); }
  [[nodiscard]] constexpr std::string_view name() const noexcept { return name_; }

 private:
  std::string_view name_;
};

// ---- attributes (ADDATTRS) and their rewriting (CHANGEATTRS) --------------

[[nodiscard]] inline Html addAttrs(const Html& h, const std::vector<HtmlAttr>& attrs) { return h[attrs]; }
[[nodiscard]] inline HtmlFn addAttrs(const HtmlFn& f, std::vector<HtmlAttr> attrs) { return f[std::move(attrs)]; }
[[nodiscard]] inline HtmlFn addAttrs(const Element& f, std::vector<HtmlAttr> attrs) { return f[std::move(attrs)]; }

using AttrRewrite = std::function<std::vector<HtmlAttr>(const std::vector<HtmlAttr>&)>;
[[nodiscard]] VELLUM_API Html changeAttrs(const Html& h, const AttrRewrite& f);
[[nodiscard]] VELLUM_API HtmlFn changeAttrs(const HtmlFn& g, AttrRewrite f);
[[nodiscard]] inline HtmlFn changeAttrs(const Element& g, AttrRewrite f) {
  return changeAttrs(g.fn(), std::move(f));
}

template <HTML T>
Html mkHtml(const T& x) {
  return Html(HtmlTag("html", {strAttr("xmlns", xhtmlNamespace)}, toHtml(x)));
}

// ---- combining -------------------------------------------------------------

// Repeats a value n times; n below 1 is the error call
// "stimes: positive multiplier expected".  A sequence holds fewer than 2^31
// elements; a longer one is std::length_error.
[[nodiscard]] VELLUM_API Html stimes(std::int64_t n, const Html& h);

}  // namespace vellum
