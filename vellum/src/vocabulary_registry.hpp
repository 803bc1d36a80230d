/*
 * Builds a compile-time array of the vocabulary by including the shared definition list with
 * macros that turn each entry into one initializer.
 */
#pragma once
// Every item of the vocabulary as data, from the same table as the items.
#include <array>
#include <string_view>

namespace vellum::detail {

enum class DocumentType { Strict, Transitional, Frameset };
enum class ItemKind { Element, EmptyElement, StringAttribute, IntAttribute, ConstantAttribute, Colour };

// Both texts are views that own nothing; `item` points at a literal made from the entry's
// identifier, so it lives as long as the program.
struct VocabularyItem {
  DocumentType level;  // the document type that introduces it
  ItemKind kind;
  std::string_view item;
  std::string_view written;
};

// The level token is pasted onto `VELLUM_LEVEL_` to pick the enumerator, so a new level or kind of
// entry in the list needs a macro here too. A colour has no separate written form and repeats its
// identifier. The macros are undefined afterwards so that they don't leak into includers.
inline constexpr VocabularyItem vocabularyItems[] = {
#define VELLUM_LEVEL_strict DocumentType::Strict
#define VELLUM_LEVEL_transitional DocumentType::Transitional
#define VELLUM_LEVEL_frameset DocumentType::Frameset
#define VELLUM_ELEMENT(level, item, written) {VELLUM_LEVEL_##level, ItemKind::Element, #item, written},
#define VELLUM_EMPTY(level, item, written) {VELLUM_LEVEL_##level, ItemKind::EmptyElement, #item, written},
#define VELLUM_STRING_ATTR(level, item, written) {VELLUM_LEVEL_##level, ItemKind::StringAttribute, #item, written},
#define VELLUM_INT_ATTR(level, item, written) {VELLUM_LEVEL_##level, ItemKind::IntAttribute, #item, written},
#define VELLUM_CONST_ATTR(level, item, written) {VELLUM_LEVEL_##level, ItemKind::ConstantAttribute, #item, written},
#define VELLUM_COLOUR(level, item) {VELLUM_LEVEL_##level, ItemKind::Colour, #item, #item},
#include "vellum/detail/vocabulary.def"
#undef VELLUM_ELEMENT
#undef VELLUM_EMPTY
#undef VELLUM_STRING_ATTR
#undef VELLUM_INT_ATTR
#undef VELLUM_CONST_ATTR
#undef VELLUM_COLOUR
#undef VELLUM_LEVEL_strict
#undef VELLUM_LEVEL_transitional
#undef VELLUM_LEVEL_frameset
};

}  // namespace vellum::detail
