#include "vellum/debug.hpp"

#include <limits>
#include <optional>
#include <stdexcept>

#include "lumo/exceptions.hpp"
#include "vellum/extras.hpp"
#include "vellum/render.hpp"
#include "vellum/table.hpp"
#include "vellum/vocabulary.hpp"

namespace vellum {

using namespace strict::vocabulary;

// ---- colours -------------------------------------------------------------------

ColourList ColourList::cycle(std::vector<std::string> colours) {
  ColourList out(std::move(colours));
  out.cyclic_ = !out.colours_->empty();
  return out;
}

const std::string& ColourList::at(std::size_t i) const {
  if (cyclic_) return (*colours_)[(offset_ + i) % colours_->size()];
  if (offset_ + i >= colours_->size()) throw std::out_of_range("vellum::ColourList::at");
  return (*colours_)[offset_ + i];
}

std::size_t ColourList::size() const noexcept {
  if (cyclic_) return std::numeric_limits<std::size_t>::max();
  return colours_->size() - offset_;
}

ColourList ColourList::drop(std::size_t n) const {
  ColourList out = *this;
  if (cyclic_) {
    out.offset_ = (offset_ + n) % colours_->size();
  } else {
    out.offset_ = std::min(colours_->size(), offset_ + n);
  }
  return out;
}

const ColourList& treeColors() {
  static const ColourList colours = ColourList::cycle({"#88ccff", "#ffffaa", "#ffaaff", "#ccffff"});
  return colours;
}

namespace {

const lumo::CallSite impossibleSite{"error", "vellum-1.0.0-30d7", "Text.Vellum.Debug", "Text/Vellum/Debug", 60, 23, 60, 28};

// The colour lists of the first `count` children of a node of colour c: the
// suffixes after c, skipping the non-empty ones that start with c, the empty
// one kept.
std::vector<ColourList> childColours(const ColourList& colours, std::size_t count) {
  std::vector<ColourList> out;
  const std::string& c = colours.at(0);
  const ColourList tail = colours.drop(1);
  bool skip = true;
  if (tail.cyclic()) {
    // A repeated list of c alone has no suffix without c at its front, and
    // the search for one would never end: its children take the suffixes as
    // they come instead.
    skip = false;
    for (const std::string& x : tail.period()) skip = skip || x != c;
  }
  for (std::size_t k = 0; out.size() < count; ++k) {
    ColourList s = tail.drop(k);
    if (s.empty()) {
      out.push_back(std::move(s));
      break;
    }
    if (!skip || s.at(0) != c) out.push_back(std::move(s));
  }
  return out;
}

HtmlAttr background(const std::string& colour) { return thestyle("background-color:" + colour); }

// The block table of a tree, built from the leaves up with a stack of its
// own: a document nested a million deep is a tree a million deep.
HtmlTable treeBlock(const ColourList& colours, const HtmlTree& tree) {
  struct Frame {
    const HtmlTree* tree;
    std::vector<ColourList> lists;  // the colour lists of the children shown
    std::vector<HtmlTable> column;  // the blocks of the children done so far
    std::string c;                  // the node's colour
  };
  std::vector<Frame> stack;
  std::optional<HtmlTable> result;
  // The block of a tree that needs no children's blocks, or nothing when the
  // tree has been put on the stack.
  const auto start = [&stack](const ColourList& cs, const HtmlTree& t) -> std::optional<HtmlTable> {
    if (t.isLeaf()) return cell(td[{width("100%")}] << (bold << t.opening()));
    if (cs.size() < 2) throw lumo::ErrorCall("The imposible happens", impossibleSite);
    const std::string& c = cs.at(0);
    const Html hd = td[{background(c)}] << t.opening();
    if (t.children().empty()) {
      if (isNoHtml(t.closing())) return cell(hd);
      const Html bar = td[{background(c), width("10")}] << spaceHtml;
      const Html tl = td[{background(c)}] << t.closing();
      const Html s = td[{background(cs.at(1))}] << spaceHtml;
      return above(hd, above(beside(bar, s), tl));
    }
    std::vector<ColourList> lists = childColours(cs, t.children().size());
    std::vector<HtmlTable> column;
    column.reserve(lists.size());
    stack.push_back({&t, std::move(lists), std::move(column), c});
    return std::nullopt;
  };
  result = start(colours, tree);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.column.size() == f.lists.size()) {
      const Html hd = td[{background(f.c)}] << f.tree->opening();
      const Html bar = td[{background(f.c), width("10")}] << spaceHtml;
      const Html tl = td[{background(f.c)}] << f.tree->closing();
      HtmlTable block = above(hd, above(beside(bar, aboves(f.column)), tl));
      stack.pop_back();
      if (stack.empty()) {
        result = std::move(block);
      } else {
        stack.back().column.push_back(std::move(block));
      }
      continue;
    }
    const std::size_t i = f.column.size();
    const ColourList cs = f.lists[i];
    if (auto done = start(cs, f.tree->children()[i])) stack[stack.size() - 1].column.push_back(std::move(*done));
  }
  return std::move(*result);
}

// The lines of a text, split at line feeds; a final line feed ends the last
// line and opens no new one.
std::vector<std::string> splitLines(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lf = s.find('\n', i);
    if (lf == std::string_view::npos) {
      out.emplace_back(s.substr(i));
      break;
    }
    out.emplace_back(s.substr(i, lf - i));
    i = lf + 1;
  }
  return out;
}

// The tree of an element, built from the leaves up with a stack of its own.
HtmlTree debugTree(const HtmlElement& root) {
  const HtmlAttr tiny = thestyle("font-size:x-small");
  struct Frame {
    const HtmlElement* e;
    Html hd;
    std::vector<HtmlTree> kids;
  };
  std::vector<Frame> stack;
  std::optional<HtmlTree> result;
  const auto start = [&](const HtmlElement& e) -> std::optional<HtmlTree> {
    if (const auto text = e.htmlString()) return HtmlLeaf(spaceHtml + linesToHtml(splitLines(*text)));
    const std::string& n = markupTag(e);
    const auto& attrs = markupAttrs(e);
    std::string open = "<" + n;
    if (!attrs.empty()) {
      open += ' ';
      for (const HtmlAttr& a : attrs) {
        open += ' ';
        open += show(a);
      }
    }
    open += '>';
    Html hd = thespan[{tiny}] << open;
    const Html& content = markupContent(e);
    if (isNoHtml(content)) return HtmlNode(std::move(hd), {}, Html{});
    std::vector<HtmlTree> kids;
    kids.reserve(content.elements().size());
    stack.push_back({&e, std::move(hd), std::move(kids)});
    return std::nullopt;
  };
  result = start(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const auto content = markupContent(*f.e).elements();
    if (f.kids.size() == content.size()) {
      HtmlTree t = HtmlNode(std::move(f.hd), std::move(f.kids), thespan[{tiny}] << ("</" + markupTag(*f.e) + ">"));
      stack.pop_back();
      if (stack.empty()) {
        result = std::move(t);
      } else {
        stack.back().kids.push_back(std::move(t));
      }
      continue;
    }
    if (auto done = start(content[f.kids.size()])) stack.back().kids.push_back(std::move(*done));
  }
  return std::move(*result);
}

}  // namespace

Html treeHtml(const ColourList& colours, const HtmlTree& tree) {
  return table[{border(0), cellpadding(0), cellspacing(2)}] << treeBlock(colours, tree);
}

Html debugHtml(const Html& h) {
  std::vector<HtmlTree> trees;
  trees.reserve(h.elements().size());
  for (const HtmlElement& e : h.elements()) trees.push_back(debugTree(e));
  Html views;
  for (const HtmlTree& t : trees) views += toHtml(t);
  const Html heading = th[{thestyle("background-color:#008888")}]
                       << (thespan[{thestyle("text-decoration:underline")}] << "Debugging Output");
  return table[{border(0)}] << above(heading, td << views);
}

}  // namespace vellum
