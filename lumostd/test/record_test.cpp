#include "lumo/record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shapes {

struct Point {
  std::int64_t x = 0;
  std::int64_t y = 0;
  LUMO_RECORD(Point, x, y)
};

// A tag that writes and reads its field in hexadecimal, and a mark that only
// generic code looks at.
struct Hex {
  static void showsPrec(std::string& out, int, std::uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string d;
    do d.insert(d.begin(), digits[v % 16]); while ((v /= 16) != 0);
    out += "0x" + d;
  }
  static bool readsPrec(lumo::Reader& r, int prec, std::uint32_t& v) { return lumo::readsPrec(r, prec, v); }
};
struct Counted {};

struct Label {
  std::string text;
  std::uint32_t colour = 0;
  std::optional<Point> at;
  std::vector<bool> marks;
  LUMO_RECORD(Label, text, (colour, Hex), (at, Counted), marks)
};

// A record over an element type, described inside the template.
template <class B>
struct Boxed {
  B value;
  std::vector<B> more;
  LUMO_RECORD(Boxed, value, more)
};

// A record whose display is its own multi-line layout over the same
// description; reading and comparing stay the generated ones.
struct Tool {
  std::string toolPath;
  bool toolIsGnu = false;
  LUMO_RECORD(Tool, toolPath, toolIsGnu)
};
void showsPrec(std::string& out, int, const Tool& t) {
  out += lumo::recordName<Tool>;
  out += '\n';
  bool first = true;
  lumo::visitFields(t, [&](const auto& field, const auto& value) {
    out += first ? "{ " : ", ";
    first = false;
    out += field.name;
    out += " = ";
    using lumo::showsPrec;
    showsPrec(out, 0, value);
    out += '\n';
  });
  out += "}\n";
}

// A chain whose link stands between other fields: display has to close each
// cell after the rest of the chain, and ordering has to decide the fields
// after the link from the deepest cell outwards.
struct Cell {
  std::int64_t id = 0;
  lumo::Link<Cell> next;
  bool flag = false;
  LUMO_RECORD(Cell, id, (next, lumo::ChainLink), flag)
};

// Two kinds of chain that refer to each other, as a stack and its table.
struct Table;
struct Stack {
  std::int64_t id = 0;
  lumo::Link<Stack> prev;
  lumo::Link<Table> table;
  LUMO_RECORD(Stack, id, (prev, lumo::ChainLink), table)
};
struct Table {
  lumo::Link<Stack> stack;
  lumo::Link<Table> next;
  bool backEdge = false;
  LUMO_RECORD(Table, stack, (next, lumo::ChainLink), backEdge)
};

}  // namespace shapes

namespace {

using lumo::readsPrec;
using lumo::showsPrec;
using shapes::Boxed;
using shapes::Cell;
using shapes::Label;
using shapes::Point;
using shapes::Tool;

constexpr std::size_t kPointFields = 2;
constexpr std::size_t kLabelFields = 4;
constexpr std::size_t kCellFields = 3;
constexpr std::size_t kCellLink = 1;
static_assert(lumo::fieldCount<Point> == kPointFields);
static_assert(lumo::fieldCount<Label> == kLabelFields);
static_assert(lumo::fieldCount<Cell> == kCellFields);
static_assert(lumo::chainLinkIndex<Cell> == kCellLink && !lumo::hasChainLink<Point>);
static_assert(lumo::recordName<Boxed<int>> == "Boxed");
// Where a field cannot be read (a chain), the record cannot either.
static_assert(lumo::Readable<Point> && !lumo::Readable<Cell>);

TEST(Record, Display) {
  struct Case {
    int prec;
    std::string expected;
  } cases[] = {{0, "Point {x = 1, y = -2}"}, {10, "Point {x = 1, y = -2}"}, {11, "(Point {x = 1, y = -2})"}};
  for (const Case& c : cases) {
    std::string s;
    showsPrec(s, c.prec, Point{1, -2});
    EXPECT_EQ(s, c.expected);
  }
  EXPECT_EQ(lumo::show(Label{"a\"b", 255, Point{3, 4}, {true}}),
            "Label {text = \"a\\\"b\", colour = 0xff, at = Just (Point {x = 3, y = 4}), marks = [True]}");
  EXPECT_EQ(lumo::show(std::vector<Point>{{1, 2}, {3, 4}}), "[Point {x = 1, y = 2},Point {x = 3, y = 4}]");
  EXPECT_EQ(lumo::show(Boxed<int>{7, {8, -9}}), "Boxed {value = 7, more = [8,-9]}");
}

TEST(Record, Reading) {
  struct Case {
    const char* text;
    std::optional<Point> value;
  } cases[] = {
      {"Point {x = 1, y = -2}", Point{1, -2}},
      {" ((Point\n{ x = 1\n, y = (-2) })) ", Point{1, -2}},
      {"Point {y = -2, x = 1}", std::nullopt},
      {"Point {x = 1}", std::nullopt},
      {"Point {x = 1, y = -2, z = 3}", std::nullopt},
      {"Point {x = 1, Y = -2}", std::nullopt},
      {"Point {x = 1, y = -2", std::nullopt},
      {"Pt {x = 1, y = -2}", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = lumo::read<Point>(c.text);
    EXPECT_EQ(got.has_value(), c.value.has_value()) << c.text;
    if (got && c.value) {
      EXPECT_EQ(*got, *c.value) << c.text;
    }
  }
  // A record stands after Just without parentheses, and through its tags.
  auto label = lumo::read<std::optional<Label>>("Just Label {text = \"t\", colour = 16, at = Nothing, marks = []}");
  ASSERT_TRUE(label && *label);
  EXPECT_EQ(**label, (Label{"t", 16, std::nullopt, {}}));
  // The display reads back.
  const Label l{"x\n", 0xabc, Point{-1, 0}, {false, true}};
  std::string text = lumo::show(l);
  text.replace(text.find("0xabc"), 5, "2748");  // Hex reads decimal here
  EXPECT_EQ(lumo::read<Label>(text), l);
}

TEST(Record, ReadingLeavesTheTargetAloneOnNoParse) {
  Point p{5, 6};
  lumo::Reader r("Point {x = 1, y = }");
  EXPECT_FALSE(readsPrec(r, 0, p));
  EXPECT_EQ(p, (Point{5, 6}));
  EXPECT_EQ(r.position(), 0u);
}

TEST(Record, EqualityAndOrderingByFieldInOrder) {
  struct Case {
    Point a, b;
    std::strong_ordering order;
  } cases[] = {{{1, 2}, {1, 2}, std::strong_ordering::equal},
               {{1, 9}, {2, 0}, std::strong_ordering::less},
               {{1, 3}, {1, 2}, std::strong_ordering::greater},
               {{-1, 0}, {0, -5}, std::strong_ordering::less}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.a <=> c.b, c.order);
    EXPECT_EQ(c.a == c.b, c.order == 0);
    EXPECT_EQ(c.a != c.b, c.order != 0);
  }
  EXPECT_LT((Label{"a", 9, std::nullopt, {}}), (Label{"a", 9, Point{}, {}}));  // absent first
  EXPECT_LT((Label{"a", 9, Point{}, {true}}), (Label{"b", 0, std::nullopt, {}}));
}

TEST(Record, FieldView) {
  EXPECT_EQ(lumo::fieldNames<Label>(), (std::vector<std::string_view>{"text", "colour", "at", "marks"}));
  // Generic code sees each field's name, tag and value, and may write them.
  Label l{"t", 1, Point{}, {}};
  std::vector<std::string> counted;
  lumo::visitFields(l, [&](const auto& field, auto& value) {
    using Tag = typename std::remove_cvref_t<decltype(field)>::tag;
    if constexpr (std::is_same_v<Tag, shapes::Counted>) counted.emplace_back(field.name);
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::uint32_t>) value = 42;
  });
  EXPECT_EQ(counted, std::vector<std::string>{"at"});
  EXPECT_EQ(l.colour, 42u);
}

TEST(Record, OwnLayoutOverTheDescription) {
  const Tool t{"/bin/ld", true};
  const std::string text = lumo::show(std::optional<Tool>(t));
  EXPECT_EQ(text, "Just Tool\n{ toolPath = \"/bin/ld\"\n, toolIsGnu = True\n}\n");
  EXPECT_EQ(lumo::read<std::optional<Tool>>(text), std::optional<Tool>(t));
}

// A chain of n cells with ids from first upward; flags[i] set on cell i.
Cell chain(std::size_t n, std::int64_t first = 0, const std::vector<std::size_t>& flags = {}) {
  lumo::Link<Cell> next;
  for (std::size_t i = n; i-- > 1;) {
    bool flag = std::find(flags.begin(), flags.end(), i) != flags.end();
    next = Cell{first + static_cast<std::int64_t>(i), std::move(next), flag};
  }
  bool flag = std::find(flags.begin(), flags.end(), std::size_t{0}) != flags.end();
  return Cell{first, std::move(next), flag};
}

TEST(RecordChain, DisplayClosesEachCellAfterTheRest) {
  EXPECT_EQ(lumo::show(chain(1)), "Cell {id = 0, next = Nothing, flag = False}");
  std::string s;
  showsPrec(s, 11, chain(3, 0, {0, 2}));
  EXPECT_EQ(s,
            "(Cell {id = 0, next = Just (Cell {id = 1, next = Just (Cell {id = 2, next = Nothing, flag = True}), "
            "flag = False}), flag = True})");
}

TEST(RecordChain, OrderingDecidesTheFieldsAfterTheLinkFromTheDeepestCell) {
  struct Case {
    Cell a, b;
    std::strong_ordering order;
  } cases[] = {
      {chain(5), chain(5), std::strong_ordering::equal},
      {chain(4), chain(5), std::strong_ordering::less},            // a shorter chain: Nothing first
      {chain(5, 0), chain(5, 1), std::strong_ordering::less},      // the first id decides
      {chain(5, 0, {0}), chain(5, 0, {3}), std::strong_ordering::less},  // cell 3 outranks cell 0
      {chain(5, 0, {3}), chain(5, 0, {0}), std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a <=> c.b, c.order);
    EXPECT_EQ(c.a == c.b, c.order == 0);
  }
}

TEST(RecordChain, ChainsThatReferToEachOther) {
  using shapes::Stack;
  using shapes::Table;
  const Stack root{1, {}, {}};
  const Table t{root, Table{{}, {}, true}, false};
  const Stack top{2, root, t};
  EXPECT_EQ(lumo::show(top),
            "Stack {id = 2, prev = Just (Stack {id = 1, prev = Nothing, table = Nothing}), table = Just (Table "
            "{stack = Just (Stack {id = 1, prev = Nothing, table = Nothing}), next = Just (Table {stack = Nothing, "
            "next = Nothing, backEdge = True}), backEdge = False})}");
  Stack other = top;
  EXPECT_EQ(other, top);
  other.table = Table{root, Table{{}, {}, false}, false};
  EXPECT_GT(top, other);  // the deeper table's backEdge decides
}

// Deep enough that a recursive display, comparison or destructor overflows
// the stack.
constexpr std::size_t kDeep = 1'000'000;

TEST(RecordChain, MillionCellsDisplayCompareAndFree) {
  Cell a = chain(kDeep, 0, {kDeep - 1});
  Cell b = chain(kDeep, 0, {kDeep - 1});
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a <=> b, std::strong_ordering::equal);
  Cell c = chain(kDeep);
  EXPECT_TRUE(a != c);
  EXPECT_EQ(c <=> a, std::strong_ordering::less);

  const std::string text = lumo::show(a);
  EXPECT_EQ(text.rfind("Cell {id = 0, next = Just (Cell {id = 1, next = Just (", 0), 0u);
  const std::string last = "Cell {id = 999999, next = Nothing, flag = True}";
  EXPECT_NE(text.find(last), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 17), "}), flag = False}");

  // Dropping by assignment frees the old chain, too, and a tail that is
  // still shared stays alive.
  lumo::Link<Cell> tail = a.next;
  a = Cell{};
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->id, 1);
  c = Cell{};
}

}  // namespace
