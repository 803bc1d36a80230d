#pragma once
// Tables built from blocks placed beside and above each other, without
// counting rows or columns.  When two blocks of different size are joined,
// the cells along the right and bottom edges of the smaller one are stretched
// so that the result is a full rectangle.
//
//   using namespace vellum::blocktable;
//   auto t = beside(above(single('a'), single('b')), single('c'));
//   getMatrix(t)   // rows [(a,(1,1)), (c,(1,2))] and [(b,(1,1))]
//
// | join              | width       | height      | stretch goes to                         |
// |-------------------|-------------|-------------|-----------------------------------------|
// | beside(l, r)      | wl + wr     | max(hl, hr) | columns: r only; rows: both, the shorter more |
// | above(u, d)       | max(wu, wd) | hu + hd     | rows: d only; columns: both, the narrower more |
//
// A placed cell is the cell with its (column span, row span).  Joins of many
// blocks (`abovesOf`, `besidesOf`) are one node, so a table of a hundred
// thousand rows is built and laid out without deep recursion.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumo/show.hpp"
#include "vellum/export.hpp"

namespace vellum::blocktable {

using Span = std::pair<std::int64_t, std::int64_t>;  // (column span, row span)
template <class T>
using Placed = std::pair<T, Span>;
template <class T>
using Row = std::vector<Placed<T>>;
template <class T>
using Rows = std::vector<Row<T>>;

template <class T>
class BlockTable {
 public:
  // Writes the block's rows given the extra columns (x) and rows (y) to fill.
  using Builder = std::function<Rows<T>(std::int64_t x, std::int64_t y)>;
  // Joins the rows of two blocks into the rows of their combination.
  using RowJoiner = std::function<Rows<T>(Rows<T> first, Rows<T> second)>;

  // A block made directly from a builder; nothing checks that it keeps to its size.
  BlockTable(Builder builder, std::int64_t width, std::int64_t height)
      : BlockTable(make(Kind::Custom, width, height, [&](Node& n) { n.builder = std::move(builder); })) {}

  [[nodiscard]] std::int64_t width() const noexcept { return node_->width; }
  [[nodiscard]] std::int64_t height() const noexcept { return node_->height; }

  [[nodiscard]] static BlockTable single(T cell) {
    return make(Kind::Single, 1, 1, [&](Node& n) { n.cell.emplace(std::move(cell)); });
  }
  [[nodiscard]] static BlockTable combine(BlockTable left, BlockTable right, RowJoiner joiner) {
    const auto w = left.width() + right.width();
    const auto h = std::max(left.height(), right.height());
    return make(Kind::Combine, w, h, [&](Node& n) {
      n.children = {std::move(left), std::move(right)};
      n.joiner = std::move(joiner);
    });
  }
  // The blocks side by side, the first on the left (the same as joining
  // them pairwise with beside from the right).
  [[nodiscard]] static BlockTable besidesOf(std::vector<BlockTable> blocks) {
    std::int64_t w = 0, h = 0;
    for (const auto& b : blocks) {
      w += b.width();
      h = std::max(h, b.height());
    }
    return make(Kind::Besides, w, h, [&](Node& n) { n.children = std::move(blocks); });
  }
  // The blocks stacked, the first on top.
  [[nodiscard]] static BlockTable abovesOf(std::vector<BlockTable> blocks) {
    std::int64_t w = 0, h = 0;
    for (const auto& b : blocks) {
      w = std::max(w, b.width());
      h += b.height();
    }
    return make(Kind::Aboves, w, h, [&](Node& n) { n.children = std::move(blocks); });
  }

  // The rows with x extra columns and y extra rows.
  [[nodiscard]] Rows<T> rows(std::int64_t x, std::int64_t y) const {
    Rows<T> out;
    build(*node_, x, y, out);
    return out;
  }

 private:
  enum class Kind { Single, Combine, Besides, Aboves, Custom };
  struct Node {
    Kind kind;
    std::int64_t width, height;
    std::optional<T> cell;
    std::vector<BlockTable> children;
    RowJoiner joiner;
    Builder builder;
  };
  explicit BlockTable(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
  template <class Fill>
  static BlockTable make(Kind kind, std::int64_t w, std::int64_t h, Fill fill) {
    auto n = std::make_shared<Node>();
    n->kind = kind;
    n->width = w;
    n->height = h;
    fill(*n);
    return BlockTable(std::shared_ptr<const Node>(std::move(n)));
  }

  // Appends the rows of the block to `out`.  Side-by-side blocks share the
  // rows from `start` on, position by position.
  static void build(const Node& n, std::int64_t x, std::int64_t y, Rows<T>& out) {
    switch (n.kind) {
      case Kind::Single:
        out.push_back(Row<T>{Placed<T>{*n.cell, Span{x + 1, y + 1}}});
        return;
      case Kind::Custom: {
        Rows<T> rs = n.builder(x, y);
        for (auto& r : rs) out.push_back(std::move(r));
        return;
      }
      case Kind::Aboves: {
        // Every block gets the horizontal stretch plus what it lacks of the
        // widest; only the last gets the vertical stretch.
        const std::size_t k = n.children.size();
        for (std::size_t i = 0; i < k; ++i) {
          const Node& c = *n.children[i].node_;
          build(c, x + n.width - c.width, i + 1 == k ? y : 0, out);
        }
        return;
      }
      case Kind::Besides: {
        // Only the last block gets the horizontal stretch; every block gets
        // the vertical stretch plus what it lacks of the highest.
        const std::size_t start = out.size();
        const std::size_t k = n.children.size();
        Rows<T> part;
        for (std::size_t i = 0; i < k; ++i) {
          const Node& c = *n.children[i].node_;
          part.clear();
          build(c, i + 1 == k ? x : 0, y + n.height - c.height, part);
          for (std::size_t r = 0; r < part.size(); ++r) {
            if (start + r < out.size()) {
              Row<T>& row = out[start + r];
              row.insert(row.end(), std::make_move_iterator(part[r].begin()),
                         std::make_move_iterator(part[r].end()));
            } else {
              out.push_back(std::move(part[r]));
            }
          }
        }
        return;
      }
      case Kind::Combine: {
        const Node& l = *n.children[0].node_;
        const Node& r = *n.children[1].node_;
        Rows<T> lr, rr;
        build(l, 0, y + n.height - l.height, lr);
        build(r, x, y + n.height - r.height, rr);
        Rows<T> joined = n.joiner(std::move(lr), std::move(rr));
        for (auto& row : joined) out.push_back(std::move(row));
        return;
      }
    }
  }

  std::shared_ptr<const Node> node_;
};

template <class T>
[[nodiscard]] BlockTable<T> single(T cell) {
  return BlockTable<T>::single(std::move(cell));
}
template <class T>
[[nodiscard]] BlockTable<T> combine(BlockTable<T> left, BlockTable<T> right,
                                    typename BlockTable<T>::RowJoiner joiner) {
  return BlockTable<T>::combine(std::move(left), std::move(right), std::move(joiner));
}
template <class T>
[[nodiscard]] BlockTable<T> beside(BlockTable<T> left, BlockTable<T> right) {
  return BlockTable<T>::besidesOf({std::move(left), std::move(right)});
}
template <class T>
[[nodiscard]] BlockTable<T> above(BlockTable<T> upper, BlockTable<T> lower) {
  return BlockTable<T>::abovesOf({std::move(upper), std::move(lower)});
}
template <class T>
[[nodiscard]] Rows<T> getMatrix(const BlockTable<T>& b) {
  return b.rows(0, 0);
}

// The row joiner of `beside`: rows merged position by position, the rows of
// the longer list kept when the other ends.
template <class T>
[[nodiscard]] Rows<T> mergeRows(Rows<T> first, Rows<T> second) {
  for (std::size_t i = 0; i < second.size(); ++i) {
    if (i < first.size()) {
      first[i].insert(first[i].end(), std::make_move_iterator(second[i].begin()),
                      std::make_move_iterator(second[i].end()));
    } else {
      first.push_back(std::move(second[i]));
    }
  }
  return first;
}

// The display of a block is the language's display of its matrix, a list of
// rows of (cell,(column span,row span)); the precedence is ignored.
template <class T>
void showsPrec(std::string& out, int, const BlockTable<T>& b) {
  lumo::showsPrec(out, 0, getMatrix(b));
}
template <class T>
std::string showsTable(const BlockTable<T>& b, std::string following) {
  std::string out;
  showsPrec(out, 0, b);
  return out + following;
}
template <class T>
[[nodiscard]] std::string showTable(const BlockTable<T>& b) {
  return showsTable(b, "");
}

}  // namespace vellum::blocktable
