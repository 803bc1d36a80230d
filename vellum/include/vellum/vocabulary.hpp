#pragma once
// The named elements, attributes and colours of the three XHTML 1.0 document
// types, generated from one table (detail/vocabulary.def).
//
//   using namespace vellum::strict::vocabulary;
//   Html h = anchor[{href("a&b")}] << "go";    // <a href="a&amp;b">go</a>
//   Html row = tr << (td[{colspan(2)}] << "x") + br;
//
// Each document type's vocabulary namespace offers the one below it:
// transitional = strict + its additions, frameset = transitional + frames.
// Items that would clash with a C++ name or a shorter item write another name:
//
//   | item        | writes       | item        | writes  |
//   |-------------|--------------|-------------|---------|
//   | anchor      | a            | thediv      | div     |
//   | paragraph   | p            | identifier  | id      |
//   | image       | img          | theclass    | class   |
//   | httpequiv   | http-equiv   | themenu     | menu    |
//
// Every attribute has its written name as a constant with the suffix _s
// (`action_s`, `httpequiv_s`); colours are plain strings (`red`).
#include <string_view>

#include "vellum/html.hpp"

#define VELLUM_ROW_ELEMENT(item, written) inline constexpr ::vellum::Element item{written};
#define VELLUM_ROW_EMPTY(item, written) \
  inline constexpr ::vellum::FixedHtml item{::vellum::FixedHtml::Kind::EmptyElement, written};
#define VELLUM_ROW_ATTR(kind, item, written)               \
  inline constexpr std::string_view item##_s = written; \
  inline constexpr ::vellum::kind item{item##_s};
#define VELLUM_ROW_COLOUR(item) inline constexpr std::string_view item = #item;

#define VELLUM_ELEMENT(level, item, written) VELLUM_AT_##level(VELLUM_ROW_ELEMENT(item, written))
#define VELLUM_EMPTY(level, item, written) VELLUM_AT_##level(VELLUM_ROW_EMPTY(item, written))
#define VELLUM_STRING_ATTR(level, item, written) VELLUM_AT_##level(VELLUM_ROW_ATTR(StringAttribute, item, written))
#define VELLUM_INT_ATTR(level, item, written) VELLUM_AT_##level(VELLUM_ROW_ATTR(IntAttribute, item, written))
#define VELLUM_CONST_ATTR(level, item, written) VELLUM_AT_##level(VELLUM_ROW_ATTR(ConstantAttribute, item, written))
#define VELLUM_COLOUR(level, item) VELLUM_AT_##level(VELLUM_ROW_COLOUR(item))

#define VELLUM_KEEP(...) __VA_ARGS__
#define VELLUM_DROP(...)

namespace vellum::strict::vocabulary {
#define VELLUM_VOCABULARY_LAYER 0
#include "vellum/detail/vocabulary_layer.inc"
}  // namespace vellum::strict::vocabulary

namespace vellum::transitional::vocabulary {
using namespace ::vellum::strict::vocabulary;
#define VELLUM_VOCABULARY_LAYER 1
#include "vellum/detail/vocabulary_layer.inc"
}  // namespace vellum::transitional::vocabulary

namespace vellum::frameset::vocabulary {
using namespace ::vellum::transitional::vocabulary;
#define VELLUM_VOCABULARY_LAYER 2
#include "vellum/detail/vocabulary_layer.inc"
}  // namespace vellum::frameset::vocabulary

#undef VELLUM_ELEMENT
#undef VELLUM_EMPTY
#undef VELLUM_STRING_ATTR
#undef VELLUM_INT_ATTR
#undef VELLUM_CONST_ATTR
#undef VELLUM_COLOUR
#undef VELLUM_ROW_ELEMENT
#undef VELLUM_ROW_EMPTY
#undef VELLUM_ROW_ATTR
#undef VELLUM_ROW_COLOUR
#undef VELLUM_KEEP
#undef VELLUM_DROP
