#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "test_support.hpp"
#include "vocabulary_registry.hpp"
#include "xhtml_dtd.hpp"

namespace vellum {
namespace {

using detail::DocumentType;
using detail::ItemKind;
using detail::vocabularyItems;

TEST(Vocabulary, CountsPerDocumentType) {
  std::map<std::pair<DocumentType, ItemKind>, int> n;
  std::set<std::string_view> items;
  for (const auto& v : vocabularyItems) {
    ++n[{v.level, v.kind}];
    EXPECT_TRUE(items.insert(v.item).second) << "item twice: " << v.item;
  }
  const auto count = [&n](DocumentType d, ItemKind k) { return n[{d, k}]; };
  using D = DocumentType;
  using K = ItemKind;
  EXPECT_EQ(count(D::Strict, K::Element), 69);
  EXPECT_EQ(count(D::Strict, K::EmptyElement), 8);
  EXPECT_EQ(count(D::Strict, K::StringAttribute), 36);
  EXPECT_EQ(count(D::Strict, K::IntAttribute), 6);
  EXPECT_EQ(count(D::Strict, K::ConstantAttribute), 6);
  EXPECT_EQ(count(D::Transitional, K::Element), 8);
  EXPECT_EQ(count(D::Transitional, K::EmptyElement), 2);
  EXPECT_EQ(count(D::Transitional, K::StringAttribute), 12);
  EXPECT_EQ(count(D::Transitional, K::IntAttribute), 3);
  EXPECT_EQ(count(D::Transitional, K::ConstantAttribute), 3);
  EXPECT_EQ(count(D::Transitional, K::Colour), 16);
  EXPECT_EQ(count(D::Frameset, K::Element), 3);
  EXPECT_EQ(count(D::Frameset, K::IntAttribute), 3);
  EXPECT_EQ(count(D::Frameset, K::StringAttribute), 1);
  EXPECT_EQ(count(D::Frameset, K::ConstantAttribute), 1);
}

TEST(Vocabulary, ItemsWriteTheirNames) {
  using namespace strict::vocabulary;
  struct Case {
    Html got;
    std::string text;
  } cases[] = {
      {anchor[{href("a&b")}] << "go", "<a href=\"a&amp;b\">go</a>"},
      {thediv(noHtml), "<div></div>"},
      {col(noHtml), "<col />"},
      {col << "x", "<col>x</col>"},
      {br, "<br />"},
      {image[{alt("x"), src("y")}], "<img alt=\"x\" src=\"y\" />"},
      {thebase, "<base />"},
      {transitional::vocabulary::basefont, "<basefont />"},
      {transitional::vocabulary::isindex, "<isindex />"},
      {meta[{httpequiv("refresh"), content("5")}], "<meta http-equiv=\"refresh\" content=\"5\" />"},
      {paragraph[{identifier("i"), theclass("c"), thefor("f"), thestyle("s"), thetype("t")}] << "p",
       "<p id=\"i\" class=\"c\" for=\"f\" style=\"s\" type=\"t\">p</p>"},
      {td[{colspan(2), rowspan(-3), border(0)}] << noHtml, "<td colspan=\"2\" rowspan=\"-3\" border=\"0\"></td>"},
      {option[{selected, disabled}] << "o", "<option selected=\"selected\" disabled=\"disabled\">o</option>"},
      {thespan[{width("1"), width("2")}] << "w", "<span width=\"1\" width=\"2\">w</span>"},
      {transitional::vocabulary::underline << "u", "<u>u</u>"},
      {transitional::vocabulary::themenu << "m", "<menu>m</menu>"},
      {frameset::vocabulary::frame[{frameset::vocabulary::noresize, frameset::vocabulary::frameborder(0)}](noHtml),
       "<frame noresize=\"noresize\" frameborder=\"0\" />"},
  };
  for (const auto& c : cases) EXPECT_EQ(showHtmlFragment(c.got), c.text);
  EXPECT_EQ(httpequiv_s, "http-equiv");
  EXPECT_EQ(frameset::vocabulary::noresize_s, "noresize");
  EXPECT_EQ(transitional::vocabulary::red, "red");
  // Each document type offers the vocabulary below it.
  EXPECT_EQ(frameset::vocabulary::paragraph.name(), "p");
  EXPECT_EQ(frameset::vocabulary::center.name(), "center");
}

// Every name a vocabulary writes is declared by its document type's DTD,
// apart from the few listed here.
TEST(Vocabulary, NamesAreDeclaredInTheDtds) {
  const std::map<DocumentType, std::string> files = {{DocumentType::Strict, "xhtml1-strict.dtd"},
                                                     {DocumentType::Transitional, "xhtml1-transitional.dtd"},
                                                     {DocumentType::Frameset, "xhtml1-frameset.dtd"}};
  // Names that the vocabulary offers although the DTD lacks them.
  const std::map<DocumentType, std::set<std::string>> missing = {
      {DocumentType::Strict, {"altcode", "base", "bordercolor"}},
      {DocumentType::Transitional, {"altcode", "base", "bordercolor", "version"}},
      {DocumentType::Frameset, {"altcode", "base", "bordercolor", "version"}},
  };
  for (const auto& [type, file] : files) {
    const test::DtdNames dtd = test::readDtd(file);
    ASSERT_FALSE(dtd.elements.empty());
    std::set<std::string> absent;
    for (const auto& v : vocabularyItems) {
      if (v.kind == ItemKind::Colour || v.level > type) continue;
      const std::string name(v.written);
      const bool element = v.kind == ItemKind::Element || v.kind == ItemKind::EmptyElement;
      if (!(element ? dtd.elements : dtd.attributes).count(name)) absent.insert(name);
    }
    EXPECT_EQ(absent, missing.at(type)) << file;
  }
}

}  // namespace
}  // namespace vellum
