// Laws that hold for every string: the splits reassemble their input, repair
// gives valid paths, and the instances over UTF-8, 16-bit units and code
// points agree.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "every_operation.hpp"
#include "locus/detail/core.hpp"

namespace {

using namespace locus::detail;
using PosixCore = Core<PosixRules<char>>;
using WindowsCore = Core<WindowsRules<char>>;
using Windows16 = Core<WindowsRules<char16_t>>;
using Windows32 = Core<WindowsRules<char32_t>>;

// Pieces that meet the rules often: separators, drive and marker letters,
// dots, reserved characters, non-ASCII text and ill-formed UTF-8.
const std::string_view kPieces[] = {
    "/", "\\", "/", "\\", ".", ".", "..", ":", "c", "C:", "?", "UNC", "unc", "a", "B",
    "con", "nul", " ", "\"", ";", "*", "é", "É", "\xC3", "\xFF", "\xE2\x82", std::string_view("\0", 1),
    "\xC4\xB0", "\xE2\x84\xAA", "ext"};

std::string randomPath(std::mt19937& rng) {
  std::string s;
  const int n = std::uniform_int_distribution<int>(0, 9)(rng);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
  for (int i = 0; i < n; ++i) s += kPieces[pick(rng)];
  return s;
}

template <class C>
void checkReassembly(std::string_view x) {
  const auto [drive, rest] = C::splitDrive(x);
  EXPECT_EQ(std::string(drive) + std::string(rest), x);
  const auto [base, ext] = C::splitExtension(x);
  EXPECT_EQ(std::string(base) + std::string(ext), x);
  const auto [bases, exts] = C::splitExtensions(x);
  EXPECT_EQ(std::string(bases) + std::string(exts), x);
  const auto [dir_, file_] = C::splitFileName_(x);
  EXPECT_EQ(std::string(dir_) + std::string(file_), x);
  const auto [dir, file] = C::splitFileName(x);
  if (dir_.empty()) {
    EXPECT_EQ(dir, "./");
    EXPECT_EQ(file, x);
  } else {
    EXPECT_EQ(std::string(dir) + std::string(file), x);
  }
  std::string joined;
  for (auto e : C::splitPath(x)) joined += e;
  EXPECT_EQ(joined, x);
  EXPECT_EQ(C::stripExtension(ext, x).value_or("?"), std::string_view(base)) << "ext " << ext;
  if (C::isValid(x)) {
    EXPECT_EQ(C::makeValid(x), x);
  }
}

TEST(Properties, SplitsReassembleTheirInput) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const std::string x = randomPath(rng);
    SCOPED_TRACE(x);
    checkReassembly<PosixCore>(x);
    checkReassembly<WindowsCore>(x);
  }
}

TEST(Properties, PosixNormaliseIsStable) {
  std::mt19937 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const std::string x = randomPath(rng);
    SCOPED_TRACE(x);
    const std::string n = PosixCore::normalise(x);
    EXPECT_EQ(PosixCore::normalise(n), n);
    EXPECT_TRUE(PosixCore::equalLocus(x, n));
    EXPECT_TRUE(PosixCore::isValid(PosixCore::makeValid(x)));
    EXPECT_EQ(PosixCore::joinPath(PosixCore::splitPath(x)), x);
  }
}

// equalLocus compares the normalised forms less a trailing separator; the
// POSIX instance does it name by name, which must give the same answer.
TEST(Properties, PosixEqualityIsTheNormalisedComparison) {
  std::mt19937 rng(23);
  const std::string_view pool[] = {"", ".", "./", "/", "//", "a", "a/", "./a", "a/.", "b", "a//b"};
  auto piece = [&] {
    std::string s;
    const int n = std::uniform_int_distribution<int>(0, 4)(rng);
    for (int i = 0; i < n; ++i) s += pool[std::uniform_int_distribution<std::size_t>(0, 10)(rng)];
    return s;
  };
  int equal = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string a = piece(), b = piece();
    const std::string na = PosixCore::normalise(a), nb = PosixCore::normalise(b);
    const bool expected =
        PosixCore::dropTrailingPathSeparator(na) == PosixCore::dropTrailingPathSeparator(nb);
    EXPECT_EQ(PosixCore::equalLocus(a, b), expected) << a << " | " << b;
    equal += expected;
  }
  EXPECT_GT(equal, 1000);
}

TEST(Properties, WindowsEqualityIsTheNormalisedComparison) {
  std::mt19937 rng(29);
  const std::string_view pool[] = {"", ".", ".\\", "/", "\\", "a", "A/", "./a", "a/.", "b",
                                   "C:", "c:\\", "\\\\s", "\xC3\x89", "\xC3\xA9", ":", "\xC4\xB0",
                                   "\\\\?\\", "UNC", "\\\\S/", "//?/c:/", "?"};
  auto piece = [&] {
    std::string s;
    const int n = std::uniform_int_distribution<int>(0, 4)(rng);
    for (int i = 0; i < n; ++i) s += pool[std::uniform_int_distribution<std::size_t>(0, 21)(rng)];
    return s;
  };
  auto form = [](std::string_view x) {
    std::string folded;
    locus::detail::CaseFold<char>::lowerInto(WindowsCore::normalise(x), folded);
    return std::string(WindowsCore::dropTrailingPathSeparator(folded));
  };
  int equal = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string a = piece(), b = piece();
    const bool expected = form(a) == form(b);
    EXPECT_EQ(WindowsCore::equalLocus(a, b), expected) << a << " | " << b;
    equal += expected;
  }
  EXPECT_GT(equal, 1000);
}

// isValid never looks at the characters of the drive except for NUL, and
// makeValid never repairs them.
bool driveHoldsNul(std::string_view x) {
  return WindowsCore::holdsNul(WindowsCore::takeDrive(x));
}

TEST(Properties, WindowsMakeValidRepairsAllButTheDrive) {
  std::mt19937 rng(13);
  int exempt = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string x = randomPath(rng);
    SCOPED_TRACE(x);
    const std::string v = WindowsCore::makeValid(x);
    if (driveHoldsNul(x)) {
      ++exempt;
      continue;
    }
    EXPECT_TRUE(WindowsCore::isValid(v)) << v;
  }
  EXPECT_GT(exempt, 0);
  // The pinned cases: a NUL in the server name stays, and the result is
  // still invalid; other reserved characters of a drive are allowed.
  using namespace std::string_view_literals;
  EXPECT_EQ(WindowsCore::makeValid("\\\\s\0v\\x"sv), "\\\\s\0v\\x"sv);
  EXPECT_FALSE(WindowsCore::isValid("\\\\s\0v\\x"sv));
  EXPECT_TRUE(WindowsCore::isValid(R"(\\s*v\x)"));
}

// --- the instances over other element types -------------------------------

const char32_t kCodePoints[] = {
    U'/', U'\\', U'.', U':', U'?', U'c', U'C', U'U', U'N', U'n', U'o', U'l', U'a', U' ', U';',
    U'"', U'*', 0,     U'é', U'É', 0x130, 0x131, 0x17F, 0x212A, 0x23A, 0x1E9E, 0x10400,
    0x10428, 0xD800, U'u'};

std::u32string randomCodePoints(std::mt19937& rng, bool bmpOnly) {
  std::u32string s;
  const int n = std::uniform_int_distribution<int>(0, 9)(rng);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kCodePoints) - 1);
  while (static_cast<int>(s.size()) < n) {
    const char32_t c = kCodePoints[pick(rng)];
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // not text; over UTF-8 it has no form
    if (bmpOnly && c > 0xFFFF) continue;
    s.push_back(c);
  }
  return s;
}

std::string utf8(std::u32string_view s) {
  std::string out;
  char buf[4];
  for (char32_t c : s) out.append(buf, encodeUtf8(c, buf));
  return out;
}

TEST(Properties, Utf8AgreesWithCodePoints) {
  std::mt19937 rng(17);
  for (int i = 0; i < 5000; ++i) {
    const std::u32string x = randomCodePoints(rng, false), y = randomCodePoints(rng, false);
    const auto expected = locus::test::everyOperation<Windows32>(x, y);
    const auto actual = locus::test::everyOperation<WindowsCore>(utf8(x), utf8(y));
    ASSERT_EQ(expected.size(), actual.size()) << utf8(x) << " | " << utf8(y);
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(utf8(expected[k]), actual[k]) << "result " << k << " of " << utf8(x) << " | "
                                              << utf8(y);
    }
  }
}

TEST(Properties, UnitsAgreeWithCodePointsInsideTheBmp) {
  std::mt19937 rng(19);
  for (int i = 0; i < 5000; ++i) {
    const std::u32string x = randomCodePoints(rng, true), y = randomCodePoints(rng, true);
    const std::u16string x16(x.begin(), x.end()), y16(y.begin(), y.end());
    const auto expected = locus::test::everyOperation<Windows32>(x, y);
    const auto actual = locus::test::everyOperation<Windows16>(x16, y16);
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(std::u16string(expected[k].begin(), expected[k].end()), actual[k])
          << "result " << k << " of " << utf8(x) << " | " << utf8(y);
    }
  }
}

TEST(Properties, UnitsDoNotFoldOutsideTheBmp) {
  // U+10400 and U+10428 are a case pair; as surrogate pairs they are not.
  EXPECT_TRUE(Windows32::equalLocus(U"\U00010400", U"\U00010428"));
  EXPECT_TRUE(WindowsCore::equalLocus("\U00010400", "\U00010428"));
  EXPECT_FALSE(Windows16::equalLocus(u"\U00010400", u"\U00010428"));
  EXPECT_TRUE(Windows16::equalLocus(u"C:\\W", u"c:\\w"));
  EXPECT_TRUE(Windows16::equalLocus(u"\u00C9", u"\u00E9"));
  // A lone surrogate unit is an ordinary element that folds to itself.
  EXPECT_EQ(Windows16::normalise(u"\xD800/a"), u"\xD800\\a");
}

}  // namespace

namespace {

// Paths longer than the scratch space and with more elements than the inline
// element list take the heap paths; they must give the same answers.
TEST(Properties, LongPathsTakeTheHeapPaths) {
  std::string posix, windows = "C:\\";
  std::string expectedPosix, expectedWindows = "C:\\";
  for (int i = 0; i < 60; ++i) {
    const std::string name = "Dir" + std::to_string(i);
    posix += name + "//./";
    windows += name + "/./";
    expectedPosix += name + "/";
    expectedWindows += name + "\\";
  }
  EXPECT_EQ(PosixCore::normalise(posix), expectedPosix);
  EXPECT_EQ(WindowsCore::normalise(windows), expectedWindows);
  EXPECT_TRUE(PosixCore::equalLocus(posix, expectedPosix));
  EXPECT_TRUE(WindowsCore::equalLocus(windows, expectedWindows));
  std::string lower;
  locus::detail::CaseFold<char>::lowerInto(windows, lower);
  EXPECT_TRUE(WindowsCore::equalLocus(windows + "\xC3\x89", lower + "\xC3\xA9"));
  EXPECT_FALSE(WindowsCore::equalLocus(windows + "a", lower + "b"));
  EXPECT_EQ(WindowsCore::makeRelative(lower, windows + "k"), "k");
  EXPECT_EQ(PosixCore::makeRelative(posix, posix + "x"), "x");
}

}  // namespace
