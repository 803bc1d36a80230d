// Paths over platform strings: the same rules over bytes and 16-bit units.
#include <gtest/gtest.h>

#include "locus/locus.hpp"
#include "lumo/exceptions.hpp"

namespace {

namespace op = locus::os::posix;
namespace ow = locus::os::windows;
using locus::os::PosixString;
using locus::os::WindowsString;
using namespace std::string_view_literals;

// The view carries its length, so a NUL inside the text survives only when the caller writes an sv
// literal; a plain literal would stop at the first NUL.
PosixString B(std::string_view s) { return PosixString(s); }
WindowsString U(std::u16string_view s) { return WindowsString(s); }

TEST(OsStrings, BytesFollowTheCharacterRules) {
  EXPECT_EQ(op::splitExtension(B("r.log")), std::pair(B("r"), B(".log")));
  EXPECT_EQ(op::normalise(B("//a//b/")), B("/a/b/"));
  // 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot finish, yet both bytes come back
  // untouched.
  EXPECT_EQ(op::takeFileName(B("/\xC3\x28")), B("\xC3\x28"));
  EXPECT_FALSE(op::isValid(B("")));
  EXPECT_FALSE(op::isValid(B("a\0b"sv)));
  EXPECT_EQ(op::makeValid(B("")), B("_"));
  EXPECT_EQ(op::makeValid(B("a\0"sv)), B("a_"));
  // An empty entry means the current directory under POSIX; the Windows rules drop it, as "a;;b"
  // shows further down.
  EXPECT_EQ(op::splitSearchPath(B("a::b")), (std::vector{B("a"), B("."), B("b")}));
  EXPECT_EQ(op::pathSeparators, "/");
  EXPECT_EQ(op::joinPath({B("/"), B("a"), B("b")}), B("/a/b"));
  EXPECT_EQ(op::stripExtension(B("o"), B("x.o")), B("x"));
  // The host module is the POSIX one.
  EXPECT_EQ(locus::os::combine(B("/d"), B("r")), B("/d/r"));
  EXPECT_EQ(B("/d") / B("r"), B("/d/r"));
}

// Bytes that are not UTF-8, and NUL, are ordinary elements: the rules see
// only "/" and ".".
TEST(OsStrings, BytesThatAreNotTextAreOrdinaryElements) {
  EXPECT_EQ(op::normalise(B("\xFF//a/./\xC3")), B("\xFF/a/\xC3"));
  // The leading "." element goes, the NUL counts as a name, and the two slashes after it shrink to
  // one.
  EXPECT_EQ(op::normalise(B("./\0//"sv)), B("\0/"sv));
  EXPECT_EQ(op::combine(B("a\xFF"), B("b")), B("a\xFF/b"));
  EXPECT_EQ(op::combine(B("x"), B("/\xFF")), B("/\xFF"));
  EXPECT_EQ(op::makeRelative(B("/a\xFF"), B("/a\xFF/b\x80")), B("b\x80"));
  // 0xFE and 0xFF differ, so the base is no prefix of the path and the path comes back whole,
  // still absolute.
  EXPECT_EQ(op::makeRelative(B("/a\xFF"), B("/a\xFE/b")), B("/a\xFE/b"));
  EXPECT_EQ(op::replaceExtension(B("f.\xFF"), B("o")), B("f.o"));
  // The only dot belongs to the directory, so there is no extension to replace and the new one is
  // appended.
  EXPECT_EQ(op::replaceExtension(B("\xC3.d/f"), B(".\x80")), B("\xC3.d/f.\x80"));
  EXPECT_TRUE(op::equalLocus(B("a\0b/"sv), B("./a\0b"sv)));
  // The two bytes differ only in the 0x20 bit, as upper and lower case letters do, but POSIX
  // comparison folds nothing.
  EXPECT_FALSE(op::equalLocus(B("\xC3"), B("\xE3")));
  EXPECT_EQ(op::takeDirectory(B("/\xC3(/x")), B("/\xC3("));
  EXPECT_EQ(op::splitPath(B("/\xFF//a\0/b"sv)),
            (std::vector{B("/"), B("\xFF//"), B("a\0/"sv), B("b")}));
  EXPECT_EQ(op::splitDirectories(B("\x80/\x81/")), (std::vector{B("\x80"), B("\x81")}));
}

TEST(OsStrings, UnitsFollowTheWindowsRules) {
  EXPECT_EQ(ow::pathSeparators, u"\x5C\x2F");
  EXPECT_TRUE(ow::equalLocus(U(u"C:\\W"), U(u"c:\\w")));
  // These code points are a case pair, but each is stored as two surrogate units, and a surrogate
  // has no lower case by itself.
  EXPECT_FALSE(ow::equalLocus(U(u"\U00010400"), U(u"\U00010428")));
  EXPECT_EQ(ow::splitSearchPath(U(u"a;;b")), (std::vector{U(u"a"), U(u"b")}));
  EXPECT_EQ(ow::normalise(U(u"c:/a//b")), U(u"C:\\a\\b"));
  // Without a separator after it, UNC is not part of the drive: the drive is the bare prefix and
  // UNC an ordinary name.
  EXPECT_EQ(ow::splitDrive(U(u"\\\\?\\UNC")), std::pair(U(u"\\\\?\\"), U(u"UNC")));
  // A device name stays reserved with an extension, so the underscore goes before the dot: aux.c
  // becomes aux_.c.
  EXPECT_EQ(ow::makeValid(U(u"c:\\x\\aux.c\\y")), U(u"c:\\x\\aux_.c\\y"));
  EXPECT_EQ(ow::makeValid(U(u"\\\\")), U(u"\\\\drive"));
  // The space before the dot does not hide the device name con.
  EXPECT_FALSE(ow::isValid(U(u"con .txt")));
  // No separator is put after a bare drive letter, because C:\w would be a different, absolute
  // path.
  EXPECT_EQ(U(u"C:") / U(u"w"), U(u"C:w"));
  // A unit is folded on its own: U+0130 lowers to "i", so this is drive i:.
  EXPECT_TRUE(ow::equalLocus(U(u"\u0130:\\"), U(u"i:\\")));
}

TEST(OsStrings, WindowsBytes) {
  // Units are read low byte first: E9 00 is U+00E9, and 3D D8 00 DE gives D83D DE00, the surrogate
  // pair for U+1F600.
  const WindowsString w = WindowsString::fromBytes("C\0:\0\\\0\xE9\0\x3D\xD8\x00\xDE"sv);
  EXPECT_EQ(w, U(u"C:\\\u00E9\U0001F600"));
  EXPECT_EQ(w.toBytes(), "C\0:\0\\\0\xE9\0\x3D\xD8\x00\xDE"sv);
  // Three bytes cannot be divided into 16-bit units.
  EXPECT_THROW((void)WindowsString::fromBytes("abc"), locus::os::EncodingError);
  EXPECT_EQ(WindowsString::fromBytes(""), U(u""));
  EXPECT_EQ(WindowsString::pack({u'a', u'b'}).unpack(), (std::vector<char16_t>{u'a', u'b'}));
  EXPECT_EQ(locus::os::unpack(locus::os::pack({'a', '/'})), (std::vector<char>{'a', '/'}));
}

TEST(Encodings, Utf8RoundTripsAndFailures) {
  using locus::os::decodeUtf;
  using locus::os::encodeUtf;
  for (std::string_view ok : {""sv, "/tmp/x"sv, "caf\xC3\xA9"sv, "\xF0\x9F\x98\x80"sv,
                              "\xEF\xBF\xBF"sv, "a\0b"sv}) {
    EXPECT_EQ(decodeUtf(encodeUtf(ok)), ok);
    EXPECT_EQ(ow::decodeUtf(ow::encodeUtf(ok)), ok);
  }
  // The field at is the byte offset where the ill-formed sequence starts, not where decoding gave
  // up: for the truncated row it is 2, although the text ends at 4.
  const struct {
    std::string_view text;
    std::size_t at;
  } bad[] = {
      {"\xC0\xAF", 0},           // overlong
      {"ab\xE2\x82", 2},         // truncated
      {"\xED\xA0\x80", 0},       // encoded surrogate
      {"x\xF4\x90\x80\x80", 1},  // above U+10FFFF
      {"\xFF", 0},
      {"a\x80", 1},              // stray continuation byte
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    // A try block is used instead of EXPECT_THROW because the position inside the exception has to
    // be read; ADD_FAILURE is reached only if nothing was thrown.
    try {
      (void)encodeUtf(b.text);
      ADD_FAILURE() << "accepted";
    } catch (const locus::os::EncodingError& e) {
      EXPECT_EQ(e.position(), b.at);
    }
    EXPECT_THROW((void)ow::encodeUtf(b.text), locus::os::EncodingError);
    // A PosixString accepts these bytes as they are, so the error appears only when they are
    // decoded as text.
    EXPECT_THROW((void)decodeUtf(PosixString(b.text)), locus::os::EncodingError);
    // encodeWith reports through its result instead of throwing, with the same position.
    const auto r = locus::os::encodeWith(locus::os::TextEncoding::utf8(), b.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().position(), b.at);
  }
  try {
    (void)locus::os::unsafeEncodeUtf("\xC3(");
    ADD_FAILURE() << "accepted";
  } catch (const lumo::ErrorCall& e) {
    // This variant fails with a lumo::ErrorCall that names the function called, so the call site
    // is checked as well as the message.
    ASSERT_TRUE(e.callSite().has_value());
    EXPECT_EQ(e.callSite()->function, "unsafeEncodeUtf");
    EXPECT_NE(e.message().find("invalid UTF-8"), std::string::npos);
  }
  EXPECT_EQ(locus::os::unsafeEncodeUtf("ok"), B("ok"));
}

TEST(Encodings, Utf16) {
  EXPECT_EQ(ow::encodeUtf("a\xF0\x9F\x98\x80"), U(u"a\U0001F600"));
  // The three rows are a high surrogate at the end, a low one with no high before it, and a high
  // one followed by an ordinary unit.
  for (std::u16string_view lone : {u"\xD800"sv, u"a\xDC00"sv, u"\xDBFF\x0041"sv}) {
    EXPECT_THROW((void)ow::decodeUtf(U(lone)), locus::os::EncodingError);
  }
  // Encoded text is held as bytes whatever the encoding: A gives 41 00 and U+00E9 gives E9 00,
  // while decoding returns UTF-8.
  const auto le = locus::os::encodeWith(locus::os::TextEncoding::utf16le(), "A\xC3\xA9");
  ASSERT_TRUE(le.ok());
  EXPECT_EQ(le.value().bytes(), "A\0\xE9\0"sv);
  EXPECT_EQ(locus::os::decodeWith(locus::os::TextEncoding::utf16le(), le.value()).value(),
            "A\xC3\xA9");
  EXPECT_FALSE(locus::os::decodeWith(locus::os::TextEncoding::utf16le(), B("abc")).ok());
  // The bytes 00 D8 form the single unit D800, a high surrogate without its partner; the line
  // above fails for its odd length instead.
  EXPECT_FALSE(locus::os::decodeWith(locus::os::TextEncoding::utf16le(), B("\0\xD8"sv)).ok());
}

TEST(Encodings, OtherEncodingsAndTheFileSystem) {
  const auto latin1 = locus::os::TextEncoding::named("ISO-8859-1");
  const auto e = locus::os::encodeWith(latin1, "caf\xC3\xA9");
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e.value().bytes(), "caf\xE9");
  EXPECT_EQ(locus::os::decodeWith(latin1, e.value()).value(), "caf\xC3\xA9");
  // The euro sign does not exist in ISO-8859-1, so encoding fails at byte 0, and asking the failed
  // result for its value throws.
  const auto euro = locus::os::encodeWith(latin1, "\xE2\x82\xAC");
  ASSERT_FALSE(euro.ok());
  EXPECT_EQ(euro.error().position(), 0u);
  EXPECT_THROW((void)euro.value(), locus::os::EncodingError);
  // Naming an unknown encoding does not fail by itself; the error comes from using it.
  EXPECT_FALSE(locus::os::encodeWith(locus::os::TextEncoding::named("NO-SUCH-CODESET"), "a").ok());
  EXPECT_FALSE(locus::os::TextEncoding::locale().name().empty());
  // The file-system conversion keeps every byte, so every name round-trips.
  EXPECT_EQ(op::encodeFS("\xFF/\xC3("), B("\xFF/\xC3("));
  EXPECT_EQ(op::decodeFS(B("\xFF")), "\xFF");
  EXPECT_EQ(ow::decodeFS(ow::encodeFS("C:\\x")), "C:\\x");
}

TEST(Literals, ValidLiteralsGiveTheirEncodedText) {
  using namespace locus::os::literals;
  EXPECT_EQ("/usr/lib"_osp, B("/usr/lib"));
  EXPECT_EQ("caf\u00e9"_osp.bytes(), "caf\xC3\xA9");
  {
    using namespace locus::os::posix::literals;
    EXPECT_EQ("a/b.c"_pstr, B("a/b.c"));
    EXPECT_EQ(op::takeExtension("a/b.c"_pstr), B(".c"));
  }
  {
    using namespace locus::os::windows::literals;
    // The Windows suffix stores 16-bit units, so the last character becomes a surrogate pair.
    EXPECT_EQ("C:\\caf\u00e9\U0001F600"_pstr, U(u"C:\\caf\u00e9\U0001F600"));
    EXPECT_EQ("\\\\srv\\share"_pstr, U(u"\\\\srv\\share"));
    EXPECT_TRUE(ow::equalLocus("C:\\W"_pstr, "c:/w"_pstr));
  }
}

}  // namespace
