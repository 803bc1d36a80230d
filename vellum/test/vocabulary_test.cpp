/*
 * Checks the vocabulary, the named elements, attributes and colours offered for each document
 * type, against three independent sources: fixed counts, a handwritten table of names, and the
 * XHTML DTDs. The registry array vocabularyItems drives the counts and the DTD check, while the
 * table refers to the real C++ objects and is then compared with the registry. The overloads of
 * written() reduce every kind of item to the name it writes, so one table can hold them all. A new
 * item therefore needs a registry entry, a table row and a changed count, and also an entry in the
 * list of exceptions if the DTD does not declare it.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "test_support.hpp"
#include "vocabulary_registry.hpp"
#include "xhtml_dtd.hpp"

namespace vellum {
namespace {

using detail::DocumentType;
using detail::ItemKind;
using detail::vocabularyItems;

// An item is counted once, under the lowest document type that offers it, so the Transitional and
// Frameset figures are additions to the level below and not totals. Strict has 125 items,
// Transitional adds 44 and Frameset 8, which makes 177.
TEST(Vocabulary, CountsPerDocumentType) {
  std::map<std::pair<DocumentType, ItemKind>, int> n;
  std::set<std::string_view> items;
  for (const auto& v : vocabularyItems) {
    ++n[{v.level, v.kind}];
    // Uniqueness is on the C++ name and not on the written one, since an element and an attribute
    // may write the same name: thetitle and title both write "title".
    EXPECT_TRUE(items.insert(v.item).second) << "item twice: " << v.item;
  }
  // Indexing the map creates a missing pair with 0, so a kind that has vanished shows up as a
  // wrong count and not as an exception. It also changes the map, which is why n is captured by
  // reference.
  const auto count = [&n](DocumentType d, ItemKind k) { return n[{d, k}]; };
  using D = DocumentType;
  using K = ItemKind;
  // Element and EmptyElement tell how an item is used in C++, not what HTML allows: col and
  // thelink are counted here, as they take content, although HTML defines both as empty.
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

// Samples the exact text that items produce, including the cases where the library writes what it
// is given without judging it.
TEST(Vocabulary, ItemsWriteTheirNames) {
  using namespace strict::vocabulary;
  // The rows fix several rules. An ampersand in a value is escaped. Without content, div still
  // gets a closing tag but col becomes "<col />"; with content, col is written with both tags.
  // Attributes keep the order given, and a repeated width is written twice. Integers may be
  // negative, as in rowspan(-3). A constant attribute has its own name as its value. An attribute
  // is accepted on any element, so a paragraph can carry `for`.
  struct Case {
    // Every row is converted to Html, so elements with content, elements with attributes alone and
    // bare items such as br can stand in one array.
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
  // The fragment form leaves out the document type and the html element, so the whole string can
  // be compared.
  for (const auto& c : cases) EXPECT_EQ(showHtmlFragment(c.got), c.text);
  // The `_s` constants hold the written name, which can differ from the C++ name: a hyphen is not
  // possible in an identifier.
  EXPECT_EQ(httpequiv_s, "http-equiv");
  EXPECT_EQ(frameset::vocabulary::noresize_s, "noresize");
  EXPECT_EQ(transitional::vocabulary::red, "red");
  // Each document type offers the vocabulary below it.
  EXPECT_EQ(frameset::vocabulary::paragraph.name(), "p");
  // paragraph comes from the Strict level and center from the Transitional one, so both steps of
  // the inheritance are covered.
  EXPECT_EQ(frameset::vocabulary::center.name(), "center");
}

// What each item writes, element by element and attribute by attribute.
std::string written(const Element& e) { return markupTag(e(noHtml).elements()[0]); }
// These items are complete without content, so their Html is read directly. Indexing with 0 relies
// on it holding at least one element.
std::string written(const FixedHtml& f) { return markupTag(f.html().elements()[0]); }
// The value is a dummy; only the name of the resulting attribute is used.
std::string written(const StringAttribute& a) { return a("v").name; }
std::string written(const IntAttribute& a) { return a(1).name; }
// A constant attribute takes no value, so converting it to HtmlAttr is enough to get at its name.
std::string written(const ConstantAttribute& a) { return HtmlAttr(a).name; }
// A colour is a plain string used as an attribute value. It has no markup of its own, so what it
// writes is the string itself.
std::string written(std::string_view colour) { return std::string(colour); }

// Every item beside the name it writes, so that two valid names swapped
// between items are caught; attributes also beside their `_s` constant.
TEST(Vocabulary, EveryItemWritesItsName) {
  namespace V = frameset::vocabulary;
  // `item` is the C++ name as the registry spells it, `got` what the object writes, `want` the
  // expected name, and `constant` the `_s` string. Element and colour rows have no such constant
  // and repeat the expected name, so their second comparison cannot fail. The views point to
  // literals and to the vocabulary's constants, which outlive the table. Taking everything from
  // the Frameset vocabulary reaches all three levels through one namespace.
  struct Case {
    const char* item;
    std::string got;
    std::string_view want, constant;
  } cases[] = {
      {"abbr", written(V::abbr), "abbr", "abbr"},
      {"acronym", written(V::acronym), "acronym", "acronym"},
      {"address", written(V::address), "address", "address"},
      {"bdo", written(V::bdo), "bdo", "bdo"},
      {"big", written(V::big), "big", "big"},
      {"blockquote", written(V::blockquote), "blockquote", "blockquote"},
      {"body", written(V::body), "body", "body"},
      {"button", written(V::button), "button", "button"},
      {"caption", written(V::caption), "caption", "caption"},
      {"cite", written(V::cite), "cite", "cite"},
      {"col", written(V::col), "col", "col"},
      {"colgroup", written(V::colgroup), "colgroup", "colgroup"},
      {"del", written(V::del), "del", "del"},
      {"fieldset", written(V::fieldset), "fieldset", "fieldset"},
      {"form", written(V::form), "form", "form"},
      {"h1", written(V::h1), "h1", "h1"},
      {"h2", written(V::h2), "h2", "h2"},
      {"h3", written(V::h3), "h3", "h3"},
      {"h4", written(V::h4), "h4", "h4"},
      {"h5", written(V::h5), "h5", "h5"},
      {"h6", written(V::h6), "h6", "h6"},
      {"ins", written(V::ins), "ins", "ins"},
      {"label", written(V::label), "label", "label"},
      {"legend", written(V::legend), "legend", "legend"},
      {"li", written(V::li), "li", "li"},
      {"noscript", written(V::noscript), "noscript", "noscript"},
      {"object", written(V::object), "object", "object"},
      {"optgroup", written(V::optgroup), "optgroup", "optgroup"},
      {"option", written(V::option), "option", "option"},
      {"pre", written(V::pre), "pre", "pre"},
      {"script", written(V::script), "script", "script"},
      {"select", written(V::select), "select", "select"},
      {"small", written(V::small), "small", "small"},
      {"strong", written(V::strong), "strong", "strong"},
      {"style", written(V::style), "style", "style"},
      {"sub", written(V::sub), "sub", "sub"},
      {"sup", written(V::sup), "sup", "sup"},
      {"table", written(V::table), "table", "table"},
      {"tbody", written(V::tbody), "tbody", "tbody"},
      {"td", written(V::td), "td", "td"},
      {"textarea", written(V::textarea), "textarea", "textarea"},
      {"tfoot", written(V::tfoot), "tfoot", "tfoot"},
      {"th", written(V::th), "th", "th"},
      {"thead", written(V::thead), "thead", "thead"},
      {"tr", written(V::tr), "tr", "tr"},
      {"tt", written(V::tt), "tt", "tt"},
      {"anchor", written(V::anchor), "a", "a"},
      {"paragraph", written(V::paragraph), "p", "p"},
      {"bold", written(V::bold), "b", "b"},
      {"quote", written(V::quote), "q", "q"},
      {"ddef", written(V::ddef), "dd", "dd"},
      {"sample", written(V::sample), "samp", "samp"},
      {"define", written(V::define), "dfn", "dfn"},
      {"thecode", written(V::thecode), "code", "code"},
      {"dlist", written(V::dlist), "dl", "dl"},
      {"thediv", written(V::thediv), "div", "div"},
      {"dterm", written(V::dterm), "dt", "dt"},
      {"thehtml", written(V::thehtml), "html", "html"},
      {"emphasize", written(V::emphasize), "em", "em"},
      {"thelink", written(V::thelink), "link", "link"},
      {"header", written(V::header), "head", "head"},
      {"themap", written(V::themap), "map", "map"},
      {"italics", written(V::italics), "i", "i"},
      {"thespan", written(V::thespan), "span", "span"},
      {"keyboard", written(V::keyboard), "kbd", "kbd"},
      {"thetitle", written(V::thetitle), "title", "title"},
      {"olist", written(V::olist), "ol", "ol"},
      {"ulist", written(V::ulist), "ul", "ul"},
      {"variable", written(V::variable), "var", "var"},
      {"area", written(V::area), "area", "area"},
      {"br", written(V::br), "br", "br"},
      {"hr", written(V::hr), "hr", "hr"},
      {"input", written(V::input), "input", "input"},
      {"meta", written(V::meta), "meta", "meta"},
      {"param", written(V::param), "param", "param"},
      {"image", written(V::image), "img", "img"},
      {"thebase", written(V::thebase), "base", "base"},
      {"applet", written(V::applet), "applet", "applet"},
      {"center", written(V::center), "center", "center"},
      {"dir", written(V::dir), "dir", "dir"},
      {"font", written(V::font), "font", "font"},
      {"iframe", written(V::iframe), "iframe", "iframe"},
      {"strike", written(V::strike), "strike", "strike"},
      {"themenu", written(V::themenu), "menu", "menu"},
      {"underline", written(V::underline), "u", "u"},
      {"basefont", written(V::basefont), "basefont", "basefont"},
      {"isindex", written(V::isindex), "isindex", "isindex"},
      {"frame", written(V::frame), "frame", "frame"},
      {"frameset", written(V::frameset), "frameset", "frameset"},
      {"noframes", written(V::noframes), "noframes", "noframes"},
      {"action", written(V::action), "action", V::action_s},
      {"align", written(V::align), "align", V::align_s},
      {"alt", written(V::alt), "alt", V::alt_s},
      {"altcode", written(V::altcode), "altcode", V::altcode_s},
      {"archive", written(V::archive), "archive", V::archive_s},
      {"base", written(V::base), "base", V::base_s},
      {"bordercolor", written(V::bordercolor), "bordercolor", V::bordercolor_s},
      {"codebase", written(V::codebase), "codebase", V::codebase_s},
      {"cols", written(V::cols), "cols", V::cols_s},
      {"content", written(V::content), "content", V::content_s},
      {"coords", written(V::coords), "coords", V::coords_s},
      {"enctype", written(V::enctype), "enctype", V::enctype_s},
      {"height", written(V::height), "height", V::height_s},
      {"href", written(V::href), "href", V::href_s},
      {"hreflang", written(V::hreflang), "hreflang", V::hreflang_s},
      {"lang", written(V::lang), "lang", V::lang_s},
      {"method", written(V::method), "method", V::method_s},
      {"name", written(V::name), "name", V::name_s},
      {"rel", written(V::rel), "rel", V::rel_s},
      {"rev", written(V::rev), "rev", V::rev_s},
      {"rows", written(V::rows), "rows", V::rows_s},
      {"rules", written(V::rules), "rules", V::rules_s},
      {"shape", written(V::shape), "shape", V::shape_s},
      {"size", written(V::size), "size", V::size_s},
      {"src", written(V::src), "src", V::src_s},
      {"title", written(V::title), "title", V::title_s},
      {"usemap", written(V::usemap), "usemap", V::usemap_s},
      {"valign", written(V::valign), "valign", V::valign_s},
      {"value", written(V::value), "value", V::value_s},
      {"width", written(V::width), "width", V::width_s},
      {"httpequiv", written(V::httpequiv), "http-equiv", V::httpequiv_s},
      {"identifier", written(V::identifier), "id", V::identifier_s},
      {"theclass", written(V::theclass), "class", V::theclass_s},
      {"thefor", written(V::thefor), "for", V::thefor_s},
      {"thestyle", written(V::thestyle), "style", V::thestyle_s},
      {"thetype", written(V::thetype), "type", V::thetype_s},
      {"border", written(V::border), "border", V::border_s},
      {"cellpadding", written(V::cellpadding), "cellpadding", V::cellpadding_s},
      {"cellspacing", written(V::cellspacing), "cellspacing", V::cellspacing_s},
      {"colspan", written(V::colspan), "colspan", V::colspan_s},
      {"maxlength", written(V::maxlength), "maxlength", V::maxlength_s},
      {"rowspan", written(V::rowspan), "rowspan", V::rowspan_s},
      {"checked", written(V::checked), "checked", V::checked_s},
      {"disabled", written(V::disabled), "disabled", V::disabled_s},
      {"ismap", written(V::ismap), "ismap", V::ismap_s},
      {"multiple", written(V::multiple), "multiple", V::multiple_s},
      {"nohref", written(V::nohref), "nohref", V::nohref_s},
      {"selected", written(V::selected), "selected", V::selected_s},
      {"alink", written(V::alink), "alink", V::alink_s},
      {"background", written(V::background), "background", V::background_s},
      {"bgcolor", written(V::bgcolor), "bgcolor", V::bgcolor_s},
      {"clear", written(V::clear), "clear", V::clear_s},
      {"code", written(V::code), "code", V::code_s},
      {"color", written(V::color), "color", V::color_s},
      {"face", written(V::face), "face", V::face_s},
      {"link", written(V::link), "link", V::link_s},
      {"target", written(V::target), "target", V::target_s},
      {"text", written(V::text), "text", V::text_s},
      {"version", written(V::version), "version", V::version_s},
      {"vlink", written(V::vlink), "vlink", V::vlink_s},
      {"hspace", written(V::hspace), "hspace", V::hspace_s},
      {"start", written(V::start), "start", V::start_s},
      {"vspace", written(V::vspace), "vspace", V::vspace_s},
      {"compact", written(V::compact), "compact", V::compact_s},
      {"noshade", written(V::noshade), "noshade", V::noshade_s},
      {"nowrap", written(V::nowrap), "nowrap", V::nowrap_s},
      {"aqua", written(V::aqua), "aqua", "aqua"},
      {"black", written(V::black), "black", "black"},
      {"blue", written(V::blue), "blue", "blue"},
      {"fuchsia", written(V::fuchsia), "fuchsia", "fuchsia"},
      {"gray", written(V::gray), "gray", "gray"},
      {"green", written(V::green), "green", "green"},
      {"lime", written(V::lime), "lime", "lime"},
      {"maroon", written(V::maroon), "maroon", "maroon"},
      {"navy", written(V::navy), "navy", "navy"},
      {"olive", written(V::olive), "olive", "olive"},
      {"purple", written(V::purple), "purple", "purple"},
      {"red", written(V::red), "red", "red"},
      {"silver", written(V::silver), "silver", "silver"},
      {"teal", written(V::teal), "teal", "teal"},
      {"white", written(V::white), "white", "white"},
      {"yellow", written(V::yellow), "yellow", "yellow"},
      {"frameborder", written(V::frameborder), "frameborder", V::frameborder_s},
      {"marginheight", written(V::marginheight), "marginheight", V::marginheight_s},
      {"marginwidth", written(V::marginwidth), "marginwidth", V::marginwidth_s},
      {"scrolling", written(V::scrolling), "scrolling", V::scrolling_s},
      {"noresize", written(V::noresize), "noresize", V::noresize_s},
  };
  // Collects the names in the table for the comparison with the registry. A row entered twice
  // counts once, so it cannot make up for a missing one.
  std::set<std::string_view> items;
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.item;
    // Guards against a constant that has drifted from its attribute: were httpequiv_s "httpequiv",
    // the attribute would still write "http-equiv" and only this line would fail.
    EXPECT_EQ(c.constant, c.want) << c.item;
    items.insert(c.item);
  }
  // The table covers the whole vocabulary.
  EXPECT_EQ(items.size(), std::size(vocabularyItems));
  // Equal sizes alone would let a misspelled row stand in for a missing item. Together with this
  // lookup, and with the registry's names being unique, they show that both sides hold the same
  // set.
  for (const auto& v : vocabularyItems) EXPECT_TRUE(items.count(v.item)) << v.item;
}

// Every name a vocabulary writes is declared by its document type's DTD,
// apart from the few listed here.
TEST(Vocabulary, NamesAreDeclaredInTheDtds) {
  // Each type is checked against its own DTD, because an element such as center is declared in the
  // Transitional one but not in the Strict one.
  const std::map<DocumentType, std::string> files = {{DocumentType::Strict, "xhtml1-strict.dtd"},
                                                     {DocumentType::Transitional, "xhtml1-transitional.dtd"},
                                                     {DocumentType::Frameset, "xhtml1-frameset.dtd"}};
  // Names that the vocabulary offers although the DTD lacks them.
  const std::map<DocumentType, std::set<std::string>> missing = {
      {DocumentType::Strict, {"altcode", "base", "bordercolor"}},
      {DocumentType::Transitional, {"altcode", "base", "bordercolor", "version"}},
      {DocumentType::Frameset, {"altcode", "base", "bordercolor", "version"}},
  };
  // Each round covers one document type with its full vocabulary, so Strict items are looked up
  // three times, once in each DTD.
  for (const auto& [type, file] : files) {
    const test::DtdNames dtd = test::readDtd(file);
    // If no elements were read, every name would count as absent; stopping here gives a clear
    // failure instead of a long list.
    ASSERT_FALSE(dtd.elements.empty());
    std::set<std::string> absent;
    for (const auto& v : vocabularyItems) {
      // The comparison relies on DocumentType being declared in the order Strict, Transitional,
      // Frameset: an item is skipped when its level lies above the type being checked. Colours are
      // skipped because they are attribute values, not declared names.
      if (v.kind == ItemKind::Colour || v.level > type) continue;
      const std::string name(v.written);
      // Both element kinds are looked up among the DTD's elements, and the remaining kinds among
      // its attributes. Keeping the two apart matters for "base": it is declared as an element,
      // which thebase writes, but not as an attribute, so the attribute item base is among the
      // exceptions.
      const bool element = v.kind == ItemKind::Element || v.kind == ItemKind::EmptyElement;
      // Attributes are looked up by name alone, whatever element declares them, so this does not
      // show that an attribute fits a given element.
      if (!(element ? dtd.elements : dtd.attributes).count(name)) absent.insert(name);
    }
    // Equality works in both directions: an undeclared name that is not listed fails, and so does
    // a listed name that the DTD declares or the vocabulary no longer offers. "version" is listed
    // from Transitional on because the item does not exist in Strict.
    EXPECT_EQ(absent, missing.at(type)) << file;
  }
}

}  // namespace
}  // namespace vellum
