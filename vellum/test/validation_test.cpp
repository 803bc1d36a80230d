// Generated documents of every document type, in every writing, checked by a
// validating XML parser against the XHTML 1.0 DTDs (xmllint, offline, with
// the DTDs of the system's XML catalog).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "vocabulary_registry.hpp"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// The values 0, 1 and 2 are used as numbers: corpus() adds them to the seed and writes them into
// the name, so a name starting "3-2" belongs to the Frameset document of seed 3.
enum class Type { Strict, Transitional, Frameset };

// Builds random but valid documents for one document type.
class Generator {
 public:
  // Seed and type fix the sequence of random numbers, so a failing document can be built again
  // from its name. The operands of + may be evaluated in either order, however, so another
  // compiler can spend the same numbers on different places.
  Generator(std::uint32_t seed, Type type) : rng_(seed), type_(type) {}

  // Since + binds tighter than <<, the whole sum after `header <<` or `body <<` lands inside that
  // element, while `head + b` puts the two side by side. An operand that uses << itself therefore
  // needs its own brackets.
  Html document() {
    using namespace strict::vocabulary;
    const Html head = header << (thetitle << text()) + meta[{httpequiv("Content-Type"), content("text/html")}] +
                                    thebase[{href("http://example.org/")}] +
                                    thelink[{rel("stylesheet"), href("s.css"), thetype("text/css")}](noHtml) +
                                    (style[{thetype("text/css")}] << "p { color: black }");
    // The DTD puts a frameset where the other types have their body, and lets a body stand only
    // inside noframes, so the random blocks go there.
    if (type_ == Type::Frameset) {
      using namespace frameset::vocabulary;
      const Html frames = frame[{src("a.html"), frameborder(0)}](noHtml) + frame[{src("b.html"), noresize}](noHtml);
      return head + (frameset::vocabulary::frameset[{cols("50%,50%")}]
                     << frames + (noframes << (body << blocks(2) + everyElement())));
    }
    Html b = body << blocks(3) + everyElement();
    // Attributes can still be added to an element that is already built. The Strict DTD declares
    // no bgcolor, so the colour is set for Transitional alone.
    if (type_ == Type::Transitional) b = b[{transitional::vocabulary::bgcolor(transitional::vocabulary::white)}];
    return head + b;
  }

 private:
  // The elements that the random blocks never choose, each where the
  // document type allows it.
  Html everyElement() {
    using namespace strict::vocabulary;
    // One fresh id serves twice: for instance "n7" names the map, and "n7t" ties the label to the
    // textarea. What fresh() returns ends in a digit, so the two forms cannot clash. A label whose
    // `for` matches no id in the document would fail validation.
    const std::string id = fresh();
    Html out = (h1 << text()) + (h3 << "3") + (h4 << "4") + (h5 << "5") + (h6 << "6");
    out += paragraph << (abbr[{title("t")}] << "ab") + (strong << "s") + (anchor[{href("/a")}] << "a") +
                            (emphasize << "e") + (quote << "q") + image[{src("i.png"), alt("i")}] + (sub << "1") +
                            (sup << "2") + (keyboard << "k") + (thecode << "c") + (bold << "b") + (italics << "i") +
                            (tt << "t") + (big << "B") + (small << "s");
    out += defList(std::vector<std::pair<std::string, std::string>>{{"t", text()}}) + hr + (thediv << text()) + (pre << "p") +
           ordList(std::vector<std::string>{"o"}) + unordList(std::vector<std::string>{"u"}) +
           (blockquote << (paragraph << "q")) + (h2 << "2");
    out += (address << text()) + (noscript << (paragraph << "n")) + (script[{thetype("text/javascript")}] << "var x = 1;");
    // The vocabulary has no attribute items for dir, data and label, so here and in the form below
    // they are spelled out with HtmlAttr. The DTD requires dir on bdo.
    out += paragraph << (ins << text()) + (del << "gone") + (bdo[{HtmlAttr{"dir", "rtl"}}] << text()) +
                            (define << "term") + (sample << "out") + (variable << "x") + (cite << "book") +
                            (acronym[{title("t")}] << "AC") +
                            (object[{thetype("image/png"), HtmlAttr{"data", "i.png"}}]
                             << param[{name("p"), value(text())}] + "fallback") +
                            (themap[{identifier(id)}] << area[{alt(text()), href("x"), shape("rect"), coords("0,0,1,1")}]);
    out += form[{action("/f")}]
           << (fieldset << (legend << "f") + (label[{thefor(id + "t")}] << "label") +
                              (select[{name("s"), multiple}]
                               << (optgroup[{HtmlAttr{"label", "g"}}] << (option[{selected}] << "o") + (option << text()))) +
                              (textarea[{name("t"), identifier(id + "t"), rows("2"), cols("20")}] << text()) +
                              (button[{thetype("submit"), name("b")}] << "Go"));
    // The order is the DTD's: caption, column groups, head, foot, and the body last. Moving tfoot
    // after tbody makes the document invalid.
    out += table[{border(1)}] << (caption << text()) + (colgroup << col(noHtml) + col(noHtml)) +
                                     (thead << (tr << (th << "h") + (th << "i"))) + (tfoot << (tr << (td << "f") + (td << "g"))) +
                                     (tbody << (tr << (td << text()) + (td << "b")));
    if (type_ != Type::Strict) {
      using namespace transitional::vocabulary;
      // Width and height are required on applet, and size on basefont.
      out += paragraph << (applet[{width("10"), height("10"), code("A.class")}] << param[{name("q")}] + "applet") +
                              basefont[{size("3")}];
      out += (iframe[{src("f.html"), title("frame")}] << "no frames") + (themenu << (li << text())) + (dir << (li << "d")) + isindex +
             (center << (paragraph << (font[{color(red)}] << "f") + (strike << "s") + (underline << "u")));
    }
    return out;
  }

  // Gives 0 to n - 1; n must be positive, as 0 would divide by zero. The remainder is the same
  // with every standard library, which std::uniform_int_distribution does not promise.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  std::string text() {
    // The words mix markup characters, quotes, UTF-8 sequences of two to four bytes, a double
    // space and a line feed. The literal before "5" is split because a hex escape would otherwise
    // take in the 5 as a further digit. The count, 11, is repeated in the pick() below.
    static const char* const words[] = {"fish", "&", "chips", "<tag>", "\"quoted\"", "it's", "caf\xC3\xA9",
                                        "\xE2\x82\xAC" "5", "\xF0\x9F\x98\x80", "a  b", "line\nfeed"};
    std::string s;
    // n is drawn once, in the initialiser; in the condition it would be drawn anew on each round.
    // The result has one to four words and is never empty.
    for (int i = 0, n = 1 + pick(4); i < n; ++i) s += std::string(i ? " " : "") + words[pick(11)];
    return s;
  }
  // The leading letter is needed because an XML ID may not start with a digit.
  std::string fresh() { return "n" + std::to_string(serial_++); }

  // Gives one to three random inline pieces. inAnchor is handed down through all nested calls,
  // because the DTD does not let an anchor directly hold another one; case 7 then writes strong
  // text instead.
  Html inlines(int depth, bool inAnchor = false) {
    using namespace strict::vocabulary;
    Html out;
    for (int i = 0, n = 1 + pick(3); i < n; ++i) {
      // At depth 0 only cases 0 to 2 remain, none of which recurses. The other cases pass on depth
      // - 1, so the nesting ends.
      const int k = depth <= 0 ? pick(3) : pick(17);
      switch (k) {
        case 0: out += toHtml(text()); break;
        case 1: out += lineToHtml(text()); break;
        case 2: out += copyright + spaceHtml + bullet + primHtmlChar("amp"); break;
        case 3: out += emphasize << inlines(depth - 1, inAnchor); break;
        case 4: out += thespan[{theclass("c x"), title(text())}] << inlines(depth - 1, inAnchor); break;
        case 5: out += br; break;
        case 6: out += image[{src("i.png"), alt(text()), height("10"), width("20")}]; break;
        case 7:
          if (inAnchor) {
            out += strong << text();
          } else {
            // The bare & and the random text, which may hold quotes and angle brackets, go into an
            // attribute value, so escaping is tested there as well as in content.
            out += toHtml(hotlink("page?a=1&b=" + text(), inlines(depth - 1, true)));
          }
          break;
        case 8: out += textfield(fresh()); break;
        case 9: out += checkbox(fresh(), text()); break;
        case 10: out += linesToHtml({text(), "", text()}); break;
        case 11: out += stringToHtml(text()); break;
        case 12: out += (sub << "1") + (sup << "2") + (thecode << text()) + (keyboard << "k"); break;
        case 13: out += quote << inlines(depth - 1, inAnchor); break;
        case 14: out += (bold << "b") + (italics << "i") + (tt << "t") + (big << "B") + (small << "s"); break;
        case 15:
          if (type_ != Type::Strict) {
            using namespace transitional::vocabulary;
            out += (font[{color(red), face("serif")}] << text()) + (underline << "u") + (strike << "s");
          } else {
            out += abbr[{title("t")}] << "a";
          }
          break;
        default: out += radio(fresh(), "v") + password(fresh()) + hidden(fresh(), "h"); break;
      }
    }
    return out;
  }

  // Gives one to three blocks; at depth 0 these are paragraphs and h2 headings only. The Strict
  // DTD allows no loose text in body or blockquote, so inlines() is called only inside elements
  // that may hold inline content.
  Html blocks(int depth) {
    using namespace strict::vocabulary;
    Html out;
    for (int i = 0, n = 1 + pick(3); i < n; ++i) {
      const int k = depth <= 0 ? pick(2) : pick(14);
      switch (k) {
        case 0: out += paragraph << inlines(depth); break;
        case 1: out += h2 << inlines(0); break;
        case 2: out += thediv[{identifier(fresh()), thestyle("color: red")}] << blocks(depth - 1) + inlines(depth - 1); break;
        case 3: out += unordList(std::vector<Html>{inlines(depth - 1), blocks(depth - 1)}); break;
        case 4: out += ordList(std::vector<std::string>{text(), text()}); break;
        case 5:
          out += defList(std::vector<std::pair<std::string, Html>>{{text(), inlines(depth - 1)}, {"t", blocks(0)}});
          break;
        case 6:
          out += simpleTable({border(1), cellpadding(2)}, {align("left"), valign("top")},
                             {{inlines(depth - 1), blocks(depth - 1)}, {toHtml(text())}});
          break;
        case 7: {
          // / binds tighter than |, so three parts are joined by |: a pair of cells, a single cell
          // and another pair.
          const HtmlTable t = ((td << inlines(0)) / (td << inlines(0))) | (td << "c") |
                              (th[{theclass("h")}] << text()) / (td << blocks(0));
          out += table[{summary_like()}] << t;
          break;
        }
        case 8:
          // The form has fixed content instead of random blocks, since blocks() could put a form
          // directly inside it, which the DTD forbids. The buttons sit in a paragraph because they
          // are inline.
          out += gui("/post?x=" + text()) << (fieldset << (legend << "l") + (paragraph << submit(fresh(), "Go") + reset(fresh(), "R")));
          break;
        case 9: out += blockquote << blocks(depth - 1); break;
        case 10: out += pre << text(); break;
        case 11: out += hr[{theclass("rule")}]; break;
        case 12:
          if (type_ == Type::Transitional) {
            out += debugHtml(paragraph[{identifier(fresh())}] << inlines(depth - 1)) +
                   treeHtml(treeColors(), HtmlNode(toHtml("o"), {HtmlLeaf(toHtml(text())), HtmlNode(toHtml("n"), {}, toHtml("c"))}, toHtml("/o")));
          } else {
            out += address << inlines(0);
          }
          break;
        default:
          if (type_ != Type::Strict) {
            out += transitional::vocabulary::center << blocks(depth - 1);
          } else {
            out += noscript << (paragraph << "no script");
          }
          break;
      }
    }
    return out;
  }

  // Puts random text into a title attribute; the vocabulary has no item for summary.
  HtmlAttr summary_like() { return strict::vocabulary::title(text()); }

  std::mt19937 rng_;
  Type type_;
  // Shared by all nested calls, so no id is given out twice in a document; the validator rejects
  // duplicates.
  int serial_ = 0;
};

struct Written {
  std::string name, text;
  Type type;
};

// Gives 12 seeds times 10 texts (four Strict, three for each other type), 120 in all. Both tests
// below call it and get the same documents.
std::vector<Written> corpus() {
  std::vector<Written> out;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    for (Type type : {Type::Strict, Type::Transitional, Type::Frameset}) {
      // The factor keeps the generator seeds apart: seed 2 gives 15838, 15839 and 15840 for the
      // three types, and seed 3 starts at 23757.
      const Html doc = Generator(seed * 7919u + static_cast<std::uint32_t>(type), type).document();
      const std::string stem = std::to_string(seed) + "-" + std::to_string(static_cast<int>(type));
      switch (type) {
        case Type::Strict:
          out.push_back({stem + "-show", strict::showHtml(doc), type});
          out.push_back({stem + "-render", strict::renderHtml(doc), type});
          out.push_back({stem + "-pretty", strict::prettyHtml(doc), type});
          out.push_back({stem + "-lang", strict::renderHtmlWithLanguage("en-GB", doc), type});
          break;
        case Type::Transitional:
          out.push_back({stem + "-show", transitional::showHtml(doc), type});
          out.push_back({stem + "-render", transitional::renderHtml(doc), type});
          out.push_back({stem + "-pretty", transitional::prettyHtml(doc), type});
          break;
        case Type::Frameset:
          out.push_back({stem + "-show", frameset::showHtml(doc), type});
          out.push_back({stem + "-render", frameset::renderHtml(doc), type});
          out.push_back({stem + "-pretty", frameset::prettyHtml(doc), type});
          break;
      }
    }
  }
  return out;
}

// Runs the command, giving its exit status and what it printed.
int run(const std::string& command, std::string& output) {
  // Error output is merged into the pipe because xmllint reports invalid documents there. A
  // program that is not found still gives a status, the shell's 127; -1 means that no pipe could
  // be opened or that the command did not exit normally.
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Validation, GeneratedDocumentsAreValidXhtml) {
  std::string probe;
  ASSERT_EQ(run("xmllint --version", probe), 0) << "xmllint is needed (Debian: libxml2-utils)";
  // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char dirTemplate[] = "/tmp/vellum-valid-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const fs::path dir = dirTemplate;
  std::string files;
  const auto docs = corpus();
  for (const auto& d : docs) {
    const fs::path f = dir / (d.name + ".xhtml");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // xmllint reads it.
    std::ofstream(f) << d.text;
    files += " " + f.string();
  }
  std::string output;
  // --nonet forbids fetching a DTD, so it has to come from the local catalog. All files are
  // checked in one run.
  const int status = run("xmllint --valid --nonet --noout" + files, output);
  EXPECT_EQ(status, 0) << output.substr(0, 4000);
  // Catches warnings that leave the exit status at 0.
  EXPECT_EQ(output, "");
  // The validator does read the DTD: a selection menu, whose options hold a
  // paragraph as the menu builder writes them, is rejected.
  using namespace strict::vocabulary;
  const fs::path bad = dir / "menu.xhtml";
  std::ofstream(bad) << strict::showHtml((header << (thetitle << "t")) +
                                         (body << (form[{action("a")}] << (paragraph << menu("m", {toHtml("x")})))));
  std::string rejected;
  EXPECT_NE(run("xmllint --valid --nonet --noout " + bad.string(), rejected), 0);
  // The status alone could also come from an unreadable DTD; the name of the element shows that
  // the content was judged.
  EXPECT_NE(rejected.find("option"), std::string::npos) << rejected;
  fs::remove_all(dir);
  EXPECT_GE(docs.size(), 100u);
}

// The corpus builds every element of the vocabulary in each document type
// that has it.
TEST(Validation, CorpusHoldsEveryElement) {
  std::map<Type, std::set<std::string>> seen;
  for (const auto& d : corpus()) {
    for (std::size_t at = d.text.find('<'); at != std::string::npos; at = d.text.find('<', at + 1)) {
      const std::size_t end = d.text.find_first_of(" \n/>", at + 1);
      // For "<br />" at position 0, end is 3 and "br" is stored. A closing tag stores an empty
      // string and the document type line "!DOCTYPE"; neither matches an item, so both do no harm.
      seen[d.type].insert(d.text.substr(at + 1, end - at - 1));
    }
  }
  using detail::DocumentType;
  for (const auto& v : detail::vocabularyItems) {
    if (v.kind != detail::ItemKind::Element && v.kind != detail::ItemKind::EmptyElement) continue;
    const std::string name(v.written);
    // Each item is expected in its own level's type and in those above it. The generator never
    // names html or input itself: they have to come from the functions that write the document and
    // build the fields.
    EXPECT_EQ(seen[Type::Frameset].count(name), 1u) << name << " in Frameset";
    if (v.level == DocumentType::Frameset) continue;
    EXPECT_EQ(seen[Type::Transitional].count(name), 1u) << name << " in Transitional";
    if (v.level == DocumentType::Transitional) continue;
    if (name == "frame" || name == "frameset" || name == "noframes") continue;
    EXPECT_EQ(seen[Type::Strict].count(name), 1u) << name << " in Strict";
  }
}

}  // namespace
}  // namespace vellum
