#pragma once
// Debugging views: the structure of a document drawn as a document.
//
//   using namespace vellum;
//   Html view = debugHtml(tag("p", toHtml("hi")));
//   // a table headed "Debugging Output" in which the "p" is a coloured box
//   // holding its open tag, a bold cell "&nbsp;hi" and its close tag
//
// `treeHtml` draws any tree of opening markup, children and closing markup as
// nested table cells; each level takes its background from the colours after
// its parent's, skipping the parent's own colour:
//
//   | colours of a node          | colours of its children in turn     |
//   |----------------------------|-------------------------------------|
//   | treeColors() (#88ccff ...) | #ffffaa, #ffaaff, #ccffff, #ffffaa ... |
//   | x, y, z                    | (y, z), (z), () and no fourth child |
//
// A node needs two colours (its own and its bar's); given fewer, treeHtml
// makes the error call "The imposible happens".
#include <memory>
#include <string>
#include <vector>

#include "vellum/detail/dismantle.hpp"
#include "vellum/export.hpp"
#include "vellum/html.hpp"

namespace vellum {

class HtmlTree {
 public:
  [[nodiscard]] bool isLeaf() const noexcept { return rep_->leaf; }
  // The leaf's markup, or the node's opening markup.
  [[nodiscard]] const Html& opening() const noexcept { return rep_->open; }
  [[nodiscard]] const std::vector<HtmlTree>& children() const noexcept { return rep_->children; }
  [[nodiscard]] const Html& closing() const noexcept { return rep_->close; }

 private:
  struct Rep {
    bool leaf;
    Html open;
    std::vector<HtmlTree> children;
    Html close;
    // A tree a million deep is not freed by a destructor per level: the
    // children that die with this node are taken apart here.
    ~Rep() {
      detail::dismantleChildren<Rep>(children, [](HtmlTree& t) -> std::shared_ptr<const Rep>& { return t.rep_; });
    }
  };
  explicit HtmlTree(std::shared_ptr<const Rep> r) : rep_(std::move(r)) {}
  std::shared_ptr<const Rep> rep_;
  friend HtmlTree HtmlLeaf(Html);
  friend HtmlTree HtmlNode(Html, std::vector<HtmlTree>, Html);
};
template <>
inline constexpr bool isVellumValue<HtmlTree> = true;

// A leaf: markup shown in a bold cell.
[[nodiscard]] inline HtmlTree HtmlLeaf(Html markup) {
  return HtmlTree(std::make_shared<const HtmlTree::Rep>(HtmlTree::Rep{true, std::move(markup), {}, Html{}}));
}
// A box: the opening markup above, the children beside a coloured bar, the
// closing markup below.
[[nodiscard]] inline HtmlTree HtmlNode(Html opening, std::vector<HtmlTree> children, Html closing) {
  return HtmlTree(std::make_shared<const HtmlTree::Rep>(
      HtmlTree::Rep{false, std::move(opening), std::move(children), std::move(closing)}));
}

// A list of colours, finite or repeated without end.
class VELLUM_API ColourList {
 public:
  ColourList() = default;
  // The colours once.
  ColourList(std::vector<std::string> colours)
      : colours_(std::make_shared<const std::vector<std::string>>(std::move(colours))) {}
  ColourList(std::initializer_list<std::string> colours)
      : colours_(std::make_shared<const std::vector<std::string>>(colours)) {}
  // The colours repeated without end (an empty list stays empty).
  [[nodiscard]] static ColourList cycle(std::vector<std::string> colours);

  [[nodiscard]] bool empty() const noexcept { return offset_ >= colours_->size(); }
  [[nodiscard]] bool cyclic() const noexcept { return cyclic_; }
  // The i-th colour from the front (i below size() for a finite list).
  [[nodiscard]] const std::string& at(std::size_t i) const;
  // How many colours remain; a repeated list never ends.
  [[nodiscard]] std::size_t size() const noexcept;
  // The colours that repeat (a repeated list), or the whole list.
  [[nodiscard]] const std::vector<std::string>& period() const noexcept { return *colours_; }
  // The list without its first n colours.
  [[nodiscard]] ColourList drop(std::size_t n) const;

 private:
  // Shared: the lists of a view are suffixes of one list.
  std::shared_ptr<const std::vector<std::string>> colours_ = std::make_shared<const std::vector<std::string>>();
  bool cyclic_ = false;
  std::size_t offset_ = 0;
};

// "#88ccff", "#ffffaa", "#ffaaff", "#ccffff", repeated without end.
[[nodiscard]] VELLUM_API const ColourList& treeColors();

// One "table" (border 0, cellpadding 0, cellspacing 2) drawing the tree.
[[nodiscard]] VELLUM_API Html treeHtml(const ColourList& colours, const HtmlTree& tree);

[[nodiscard]] inline Html toHtml(const HtmlTree& t) { return treeHtml(treeColors(), t); }

// A table headed "Debugging Output" showing every element of the document as
// a box, its texts in bold cells.
[[nodiscard]] VELLUM_API Html debugHtml(const Html& h);
template <HTML T>
[[nodiscard]] Html debugHtml(const T& x) {
  return debugHtml(toHtml(x));
}

}  // namespace vellum
