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
// blocks (`abovesOf`, `besidesOf`) are one node; blocks joined pair by pair,
// in either order and to any depth, are laid out and destroyed without
// recursion, in time linear in the cells.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lumo/show.hpp"
#include "vellum/detail/dismantle.hpp"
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
  // Writes the rows in front of the rows that follow.
  using RowWriter = std::function<Rows<T>(Rows<T> following)>;
  // Writes the block's rows, given the extra columns (x) and rows (y) to
  // fill, in front of the rows that follow.
  using Builder = std::function<Rows<T>(std::int64_t x, std::int64_t y, Rows<T> following)>;
  // Joins the row writers of two blocks into the writer of their combination.
  using RowJoiner = std::function<RowWriter(RowWriter first, RowWriter second)>;

 private:
  // A node's cell, joiner or builder, taken by position (T may be any type).
  using Payload = std::variant<std::monostate, T, RowJoiner, Builder>;
  static constexpr std::size_t kCell = 1, kJoiner = 2, kBuilder = 3;

 public:

  // A block made directly from a builder; nothing checks that it keeps to its size.
  BlockTable(Builder builder, std::int64_t width, std::int64_t height)
      : BlockTable(make(Kind::Custom, width, height, {}, Payload(std::in_place_index<kBuilder>, std::move(builder)))) {}

  [[nodiscard]] std::int64_t width() const noexcept { return node_->width; }
  [[nodiscard]] std::int64_t height() const noexcept { return node_->height; }

  [[nodiscard]] static BlockTable single(T cell) { return make(Kind::Single, 1, 1, {}, Payload(std::in_place_index<kCell>, std::move(cell))); }
  [[nodiscard]] static BlockTable combine(BlockTable left, BlockTable right, RowJoiner joiner) {
    const auto w = left.width() + right.width();
    const auto h = std::max(left.height(), right.height());
    std::vector<BlockTable> sides;
    sides.reserve(2);
    sides.push_back(std::move(left));
    sides.push_back(std::move(right));
    return make(Kind::Combine, w, h, std::move(sides), Payload(std::in_place_index<kJoiner>, std::move(joiner)));
  }
  // The blocks side by side, the first on the left (the same as joining
  // them pairwise with beside from the right).
  [[nodiscard]] static BlockTable besidesOf(std::vector<BlockTable> blocks) {
    std::int64_t w = 0, h = 0;
    for (const auto& b : blocks) {
      w += b.width();
      h = std::max(h, b.height());
    }
    return make(Kind::Besides, w, h, std::move(blocks), std::monostate{});
  }
  // The blocks stacked, the first on top.
  [[nodiscard]] static BlockTable abovesOf(std::vector<BlockTable> blocks) {
    std::int64_t w = 0, h = 0;
    for (const auto& b : blocks) {
      w = std::max(w, b.width());
      h += b.height();
    }
    return make(Kind::Aboves, w, h, std::move(blocks), std::monostate{});
  }

  // The rows with x extra columns and y extra rows.
  [[nodiscard]] Rows<T> rows(std::int64_t x, std::int64_t y) const { return build(x, y, {}); }
  // The rows with x extra columns and y extra rows, in front of `following`.
  [[nodiscard]] Rows<T> build(std::int64_t x, std::int64_t y, Rows<T> following) const {
    Rows<T> out;
    layout(*node_, x, y, out, &following);
    if (!following.empty()) {
      out.reserve(out.size() + following.size());
      for (auto& r : following) out.push_back(std::move(r));
    }
    return out;
  }
  // The block's row builder.
  [[nodiscard]] Builder builder() const {
    return [self = *this](std::int64_t x, std::int64_t y, Rows<T> following) {
      return self.build(x, y, std::move(following));
    };
  }
  // The row writer of the block asked to fill x extra columns and y extra rows.
  [[nodiscard]] RowWriter writer(std::int64_t x, std::int64_t y) const {
    return [self = *this, x, y](Rows<T> following) { return self.build(x, y, std::move(following)); };
  }

 private:
  enum class Kind : std::uint8_t { Single, Combine, Besides, Aboves, Custom };
  struct Node {
    Kind kind;
    std::int64_t width, height;
    std::vector<BlockTable> children;                               // the joined blocks
    Payload payload;  // the cell, the joiner or the builder

    Node(Kind k, std::int64_t w, std::int64_t h, std::vector<BlockTable> c,
         Payload p)
        : kind(k), width(w), height(h), children(std::move(c)), payload(std::move(p)) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // A table joined pair by pair is a chain as long as the joins: blocks
    // that die with this one are taken apart here, not by a destructor per
    // level.
    ~Node() {
      detail::dismantleChildren<Node>(children, [](BlockTable& b) -> std::shared_ptr<const Node>& { return b.node_; });
    }
  };
  explicit BlockTable(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
  static BlockTable make(Kind kind, std::int64_t w, std::int64_t h, std::vector<BlockTable> children,
                         Payload payload) {
    return BlockTable(std::make_shared<const Node>(kind, w, h, std::move(children), std::move(payload)));
  }

  // Appends the rows of `rs` to the rows of `out` from `base` on, position by
  // position: a block beside another continues the rows that the other began.
  static void place(Rows<T>& out, std::size_t base, Rows<T>&& rs) {
    for (std::size_t r = 0; r < rs.size(); ++r) {
      if (base + r < out.size()) {
        Row<T>& row = out[base + r];
        if (row.empty()) {
          row = std::move(rs[r]);
        } else {
          row.insert(row.end(), std::make_move_iterator(rs[r].begin()), std::make_move_iterator(rs[r].end()));
        }
      } else {
        out.push_back(std::move(rs[r]));
      }
    }
  }
  static void placeCell(Rows<T>& out, std::size_t base, const T& cell, Span span) {
    if (base == out.size()) out.emplace_back();
    out[base].emplace_back(cell, span);
  }

  static bool opaque(const Node& n) noexcept { return n.kind == Kind::Custom || n.kind == Kind::Combine; }

  // The rows of a block that the layout cannot see into, a block made from a
  // builder of its own or two blocks joined by a joiner of the program's, in
  // front of the rows that follow.
  static Rows<T> opaqueRows(const Node& n, std::int64_t x, std::int64_t y, Rows<T> following) {
    if (n.kind == Kind::Custom) return std::get<kBuilder>(n.payload)(x, y, std::move(following));
    const BlockTable& l = n.children[0];
    const BlockTable& r = n.children[1];
    const RowWriter joined = std::get<kJoiner>(n.payload)(l.writer(0, y + n.height - l.height()),
                                                         r.writer(x, y + n.height - r.height()));
    return joined(std::move(following));
  }

  struct Frame {
    const Node* n;
    std::int64_t x, y;
    std::size_t base;
    std::size_t next;    // the child to visit next
    std::size_t extent;  // rows written so far
  };
  // The stretch and first row of child i of the block of frame f: stacked
  // blocks take the horizontal stretch and what they lack of the widest,
  // only the last the vertical; blocks side by side the reverse.
  struct Place {
    std::int64_t x, y;
    std::size_t base;
  };
  static Place childPlace(const Frame& f, std::size_t i) {
    const Node& n = *f.n;
    const Node& c = *n.children[i].node_;
    const bool lastChild = i + 1 == n.children.size();
    if (n.kind == Kind::Aboves) return {f.x + n.width - c.width, lastChild ? f.y : 0, f.base + f.extent};
    return {lastChild ? f.x : 0, f.y + n.height - c.height, f.base};
  }

  // Writes the rows of the block into `out` from row `base` on (at most
  // out.size()), walking the joins with a stack of its own, so that a table
  // joined pair by pair a million times deep lays out like a flat one.
  // Every block reports how many rows it wrote; the blocks of a stack start
  // where the one above ended, the blocks side by side all start at the same
  // row.  Cells are appended in the order of the walk, left before right, so
  // each row holds its cells left to right.
  //
  // The rows that follow a block are the rows below it up to the nearest
  // join side by side (whose writers are given no following rows), or, at
  // the top, `following`.  Built-in blocks only put them after their own; a
  // block of the program's is given them: the rest of its stack is laid out
  // first, handed to it, and its answer takes the place of all of it.
  // `following` is emptied when it has been handed on.
  static std::size_t layout(const Node& root, std::int64_t x, std::int64_t y, Rows<T>& out, Rows<T>* following,
                            std::size_t base = 0) {
    if (root.kind == Kind::Single) {
      placeCell(out, base, std::get<kCell>(root.payload), Span{x + 1, y + 1});
      return 1;
    }
    if (opaque(root)) {
      Rows<T> rs = opaqueRows(root, x, y, following ? std::move(*following) : Rows<T>{});
      if (following) following->clear();
      const std::size_t k = rs.size();
      place(out, base, std::move(rs));
      return k;
    }
    std::vector<Frame> stack;
    stack.push_back({&root, x, y, base, 0, 0});
    std::size_t done = 0;
    while (!stack.empty()) {
      Frame& f = stack.back();
      const Node& n = *f.n;
      if (f.next == n.children.size()) {
        done = f.extent;
        stack.pop_back();
      } else {
        const std::size_t i = f.next++;
        const Node& c = *n.children[i].node_;
        const Place at = childPlace(f, i);
        if (c.kind == Kind::Single) {
          placeCell(out, at.base, std::get<kCell>(c.payload), Span{at.x + 1, at.y + 1});
          done = 1;
        } else if (!opaque(c)) {
          stack.push_back({&c, at.x, at.y, at.base, 0, 0});  // invalidates f
          continue;
        } else {
          // The stacks around the block, from the inside out, up to the
          // nearest join side by side.
          std::size_t region = stack.size();
          while (region > 0 && stack[region - 1].n->kind == Kind::Aboves) --region;
          Rows<T> rest;
          for (std::size_t j = stack.size(); j-- > region;) {
            Frame& g = stack[j];
            for (; g.next < g.n->children.size(); ++g.next) {
              Frame from = g;
              from.base = 0;
              from.extent = rest.size();
              const Place p = childPlace(from, g.next);
              layout(*g.n->children[g.next].node_, p.x, p.y, rest, nullptr, rest.size());
            }
          }
          if (region == 0 && following) {
            for (auto& r : *following) rest.push_back(std::move(r));
            following->clear();
          }
          Rows<T> rs = opaqueRows(c, at.x, at.y, std::move(rest));
          const std::size_t k = rs.size();
          place(out, at.base, std::move(rs));
          if (region == stack.size()) {
            done = k;  // directly beside another block: nothing follows it
          } else {
            // Its answer covers the rest of the stacks: they are done.
            Frame outer = stack[region];
            outer.next = outer.n->children.size();
            outer.extent = at.base + k - outer.base;
            stack.resize(region);
            stack.push_back(outer);
            continue;
          }
        }
      }
      if (!stack.empty()) {
        Frame& parent = stack.back();
        if (parent.n->kind == Kind::Aboves) {
          parent.extent += done;
        } else {
          parent.extent = std::max(parent.extent, done);
        }
      }
    }
    return done;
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

// The rows of two lists merged position by position, the rows of the longer
// list kept when the other ends.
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

// The row joiner of `beside`: the rows of both writers merged position by
// position, then the rows that follow.
template <class T>
[[nodiscard]] typename BlockTable<T>::RowWriter besideJoiner(typename BlockTable<T>::RowWriter p,
                                                             typename BlockTable<T>::RowWriter q) {
  return [p = std::move(p), q = std::move(q)](Rows<T> following) {
    Rows<T> rows = mergeRows(p({}), q({}));
    rows.reserve(rows.size() + following.size());
    for (auto& r : following) rows.push_back(std::move(r));
    return rows;
  };
}
// The row joiner of `above` (on transposed blocks): the first writer's rows,
// then the second's, then the rows that follow.
template <class T>
[[nodiscard]] typename BlockTable<T>::RowWriter composeJoiner(typename BlockTable<T>::RowWriter p,
                                                              typename BlockTable<T>::RowWriter q) {
  return [p = std::move(p), q = std::move(q)](Rows<T> following) { return p(q(std::move(following))); };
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
