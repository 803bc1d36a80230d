// Each case is compiled on its own: the valid one must compile, every other
// one must stop with the description's own diagnostic.
#include <lumo/enum.hpp>
#include <lumo/record.hpp>

#include <memory>
#include <string>

namespace check {

#if defined(CASE_valid)
enum class Colour { Red, Green, Blue };
LUMO_ENUM(Colour, Red, Green, Blue)
struct Cell {
  int value = 0;
  lumo::Link<Cell> next;
  LUMO_RECORD(Cell, value, (next, lumo::ChainLink))
};
#elif defined(CASE_enum_misordered)
enum class Colour { Red, Green, Blue };
LUMO_ENUM(Colour, Red, Blue, Green)
#elif defined(CASE_enum_gap)
enum class Colour { Red = 1, Green, Blue };
LUMO_ENUM(Colour, Red, Green, Blue)
#elif defined(CASE_chain_not_a_link)
struct Cell {
  int value = 0;
  std::shared_ptr<const Cell> next;
  LUMO_RECORD(Cell, value, (next, lumo::ChainLink))
};
#elif defined(CASE_two_chain_links)
struct Cell {
  lumo::Link<Cell> left;
  lumo::Link<Cell> right;
  LUMO_RECORD(Cell, (left, lumo::ChainLink), (right, lumo::ChainLink))
};
#endif

#if defined(CASE_valid) || defined(CASE_chain_not_a_link) || defined(CASE_two_chain_links)
inline std::string shown() { return lumo::show(Cell{}); }
inline bool same() { return Cell{} == Cell{}; }
#endif

}  // namespace check
