// The POSIX rules over character strings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "case_tables.hpp"
#include "locus/posix.hpp"

namespace lp = locus::posix;
using namespace locus::test;
// OP pastes MODULE into each row where the row is written, so OP(combine, ...) takes the address
// of lp::combine. The macro must be defined before the first row, but may follow the include of
// case_tables.hpp.
#define MODULE lp

TEST(PosixRules, Constants) {
  EXPECT_EQ(lp::pathSeparator, '/');
  EXPECT_EQ(lp::pathSeparators, "/");
  EXPECT_EQ(lp::searchPathSeparator, ':');
  EXPECT_EQ(lp::extSeparator, '.');
  EXPECT_TRUE(lp::isPathSeparator('/'));
  EXPECT_FALSE(lp::isPathSeparator('\\'));
  EXPECT_TRUE(lp::isSearchPathSeparator(':'));
  EXPECT_FALSE(lp::isSearchPathSeparator(';'));
  EXPECT_TRUE(lp::isExtSeparator('.'));
}

TEST(PosixRules, SplitSearchPath) {
  // Each colon separates two entries and an empty entry becomes ".", so n colons give n + 1
  // entries: ":" gives two and "" gives one. Quotes are ordinary characters here and stay in the
  // entry.
  check(std::vector<ListCase>{
      OP(splitSearchPath, "p:q:r", {"p", "q", "r"}),
      OP(splitSearchPath, "p::q", {"p", ".", "q"}),
      OP(splitSearchPath, "", {"."}),
      OP(splitSearchPath, ":", {".", "."}),
      OP(splitSearchPath, "p:", {"p", "."}),
      OP(splitSearchPath, "\"a b\":c", {"\"a b\"", "c"}),
  });
}

TEST(PosixRules, Extensions) {
  // An extension runs from the last dot of the last element, so the dot in "d.v/r" does not count,
  // and "d/k.a/" has none because nothing follows its final slash. A name may be all extension, as
  // ".rc" is, and a lone final dot is an extension too. splitExtensions cuts at the first dot of
  // the last element instead.
  check(std::vector<PairCase>{
      OP(splitExtension, "r.log", "r", ".log"),
      OP(splitExtension, "r", "r", ""),
      OP(splitExtension, "d/r.log", "d/r", ".log"),
      OP(splitExtension, "d.v/r", "d.v/r", ""),
      OP(splitExtension, "d.v/r.log", "d.v/r", ".log"),
      OP(splitExtension, "d/k.a.b", "d/k.a", ".b"),
      OP(splitExtension, "d/k.a/", "d/k.a/", ""),
      OP(splitExtension, ".rc", "", ".rc"),
      OP(splitExtension, "r.", "r", "."),
      OP(splitExtensions, "d.v/k.tar.xz", "d.v/k", ".tar.xz"),
      OP(splitExtensions, "d.v/k", "d.v/k", ""),
  });
  check(std::vector<UnaryCase>{
      OP(takeExtensions, "k.tar.xz", ".tar.xz"),
      OP(dropExtensions, "d/k.tar.xz", "d/k"),
      OP(takeExtension, "d/k.tar.xz", ".xz"),
      OP(dropExtension, "d/k.tar.xz", "d/k.tar"),
      OP(takeBaseName, "d/k.tar.xz", "k.tar"),
      OP(takeBaseName, "", ""),
  });
  // A dot is added only when the new extension lacks one: "r." with ".gz" keeps both dots and
  // gives "r..gz". An empty extension adds nothing, so replacing with "" just removes the old one.
  check(std::vector<BinaryCase>{
      OP(addExtension, "r.log", "gz", "r.log.gz"),
      OP(addExtension, "r.", ".gz", "r..gz"),
      OP(addExtension, "r", ".gz", "r.gz"),
      OP(addExtension, "/", "x", "/.x"),
      OP(addExtension, "", "x", ".x"),
      OP(addExtension, "d/r", "", "d/r"),
      OP(addExtension, "test.o", "c", "test.o.c"),
      OP(replaceExtension, "r.log", ".out", "r.out"),
      OP(replaceExtension, "r.log", "", "r"),
      OP(replaceExtension, "k.a.b", "c", "k.a.c"),
      OP(replaceExtensions, "d/k.tar.xz", "zip", "d/k.zip"),
  });
  check(std::vector<PredicateCase>{
      OP(hasExtension, "d.v/r", false),
      OP(hasExtension, "d/r.", true),
      OP(hasExtension, "", false),
  });
  // The leading dot of the extension is optional, but the match must begin at a dot in the file
  // name: "ar.xz" fails on "k.tar.xz" because it would start inside "tar". An empty extension
  // matches only a name that has a bare final dot.
  check(std::vector<BinaryPredicateCase>{
      OP(isExtensionOf, "raw", "/p/q/r.raw", true),
      OP(isExtensionOf, ".raw", "/p/q/r.raw", true),
      OP(isExtensionOf, ".tar.xz", "k.tar.xz", true),
      OP(isExtensionOf, "ar.xz", "k.tar.xz", false),
      OP(isExtensionOf, "raw", "/p/q/r.raw/s", false),
      OP(isExtensionOf, "", "r.", true),
      OP(isExtensionOf, "", "r", false),
  });
}

TEST(PosixRules, StripExtension) {
  // The result here is optional, so this table has its own row type, which hides the template Case
  // inside this test.
  struct Case {
    std::string_view ext, path;
    std::optional<std::string> out;
  };
  // The extension is matched as text at the end of the whole path, so "b/c" comes off "a.b/c"
  // across a separator and leaves "a". A dot must stand before it, which is why "xyz" does not
  // come off "wxyz". An empty extension returns the path unchanged, whereas nullopt means no
  // match.
  const Case cases[] = {
      {"b.o", "k.x.b.o", "k.x"},    {"c.o", "k.x.b.o", std::nullopt},
      {"", "x", "x"},               {".c.d", "a.b.c.d", "a.b"},
      {"xyz", "wxyz", std::nullopt}, {"b/c", "a.b/c", "a"},
      {"o", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lp::stripExtension(c.ext, c.path), c.out) << c.ext << " " << c.path;
  }
}

TEST(PosixRules, FileNamesAndDirectories) {
  // A path without a separator gets "./" as its directory, so joining the halves of "k" gives
  // "./k" and not the input. Otherwise the directory keeps its full run of separators, as "a//"
  // does.
  check(std::vector<PairCase>{
      OP(splitFileName, "/d/r.log", "/d/", "r.log"),
      OP(splitFileName, "d/k.txt", "d/", "k.txt"),
      OP(splitFileName, "d/", "d/", ""),
      OP(splitFileName, "k", "./", "k"),
      OP(splitFileName, "/", "/", ""),
      OP(splitFileName, "a//b", "a//", "b"),
      OP(splitFileName, "", "./", ""),
  });
  // takeDirectory drops the separators that splitFileName keeps, unless they are the root: "a//b"
  // gives "a", but "//x" gives "//". A final slash means an empty file name, so "p/q/r/" loses
  // only that slash.
  check(std::vector<UnaryCase>{
      OP(takeDirectory, "/d/r.log", "/d"),
      OP(takeDirectory, "p/q/r/", "p/q/r"),
      OP(takeDirectory, "p", "."),
      OP(takeDirectory, "", "."),
      OP(takeDirectory, "/", "/"),
      OP(takeDirectory, "//x", "//"),
      OP(takeDirectory, "a//b", "a"),
      OP(takeFileName, "/d/r.log", "r.log"),
      OP(dropFileName, "/d/r.log", "/d/"),
      OP(dropFileName, "r.log", "./"),
  });
  // An absolute second argument replaces the first in combine, and replaceFileName follows suit:
  // "/d/r.log" with "/s.txt" gives "/s.txt". joinDrive has no such rule, so "d" and "/x" give
  // "d//x". replaceBaseName keeps the last extension only, turning k.gz.tar into n.tar.
  check(std::vector<BinaryCase>{
      OP(replaceFileName, "/d/r.log", "s.txt", "/d/s.txt"),
      OP(replaceFileName, "/d/r.log", "/s.txt", "/s.txt"),
      OP(replaceFileName, "r.log", "s", "s"),
      OP(replaceDirectory, "top/r.log", "/d/", "/d/r.log"),
      OP(replaceDirectory, "top/r.log", "", "r.log"),
      OP(replaceDirectory, "top/r.log", "/d", "/d/r.log"),
      OP(replaceBaseName, "/p/q/k.gz.tar", "n", "/p/q/n.tar"),
      OP(replaceBaseName, "k", "m", "m"),
      OP(combine, "/d", "r.log", "/d/r.log"),
      OP(combine, "/d/", "r", "/d/r"),
      OP(combine, "d", "/r.log", "/r.log"),
      OP(combine, "a", "", "a"),
      OP(combine, "", "b", "b"),
      OP(combine, "", "", ""),
      OP(combine, "a//", "b", "a//b"),
      OP(combine, "a", "\\b", "a/\\b"),
      OP(joinDrive, "/", "x", "/x"),
      OP(joinDrive, "d", "/x", "d//x"),
      OP(joinDrive, "C:", "w", "C:/w"),
  });
}

TEST(PosixRules, Elements) {
  // splitPath leaves each run of separators on the element before it, so the pieces concatenate to
  // the input. splitDirectories strips those runs, but keeps the leading one whole because it is
  // the root: "//a" gives "//" and "a".
  check(std::vector<ListCase>{
      OP(splitPath, "/d/r.log", {"/", "d/", "r.log"}),
      OP(splitPath, "p//q/", {"p//", "q/"}),
      OP(splitPath, "", {}),
      OP(splitPath, "/a//b/", {"/", "a//", "b/"}),
      OP(splitDirectories, "/p///q", {"/", "p", "q"}),
      OP(splitDirectories, "//a", {"//", "a"}),
      OP(splitDirectories, "a/b/", {"a", "b"}),
  });
  EXPECT_EQ(lp::joinPath({"/", "a", "b"}), "/a/b");
  EXPECT_EQ(lp::joinPath(std::vector<std::string>{}), "");
  // An absolute element discards everything before it, so "a" is lost; in the next row the empty
  // element adds neither a name nor a separator.
  EXPECT_EQ(lp::joinPath({"a", "/b", "c"}), "/b/c");
  EXPECT_EQ(lp::joinPath({"a", "", "c/", "d"}), "a/c/d");
  EXPECT_EQ(lp::joinPath({"", ""}), "");
}

TEST(PosixRules, DrivesAndTrailingSeparators) {
  // Dropping removes the whole final run, so "a//" becomes "a", but leaves a path that is nothing
  // but root. Adding a separator to "" gives "/", which turns an empty relative path into the
  // root.
  check(std::vector<UnaryCase>{
      OP(dropTrailingPathSeparator, "p/q/", "p/q"),
      OP(dropTrailingPathSeparator, "a//", "a"),
      OP(dropTrailingPathSeparator, "/", "/"),
      OP(dropTrailingPathSeparator, "//", "//"),
      OP(dropTrailingPathSeparator, "", ""),
      OP(addTrailingPathSeparator, "p/q", "p/q/"),
      OP(addTrailingPathSeparator, "p/q/", "p/q/"),
      OP(addTrailingPathSeparator, "", "/"),
      OP(takeDrive, "//a/b", "//"),
      OP(dropDrive, "//a/b", "a/b"),
  });
  // The drive under POSIX is the entire leading run of slashes, so "///" is all drive with an
  // empty rest.
  check(std::vector<PairCase>{
      OP(splitDrive, "/a", "/", "a"),
      OP(splitDrive, "a/b", "", "a/b"),
      OP(splitDrive, "///", "///", ""),
  });
  // isRelativeDrive looks for a letter and a colon with no separator after them, even under the
  // POSIX rules where "c:" is no drive; "1:" fails because a digit is not a letter.
  check(std::vector<PredicateCase>{
      OP(isDrive, "/", true),
      OP(isDrive, "//", true),
      OP(isDrive, "", false),
      OP(isDrive, "/p", false),
      OP(hasDrive, "/p", true),
      OP(hasDrive, "p", false),
      OP(hasTrailingPathSeparator, "", false),
      OP(hasTrailingPathSeparator, "a/", true),
      OP(isRelative, "", true),
      OP(isRelative, "a/b", true),
      OP(isRelative, "/x", false),
      OP(isAbsolute, "/x", true),
      OP(isAbsolute, "x", false),
      OP(isRelativeDrive, "c:", true),
      OP(isRelativeDrive, "c:x", true),
      OP(isRelativeDrive, "c:/x", false),
      OP(isRelativeDrive, "/", false),
      OP(isRelativeDrive, "", false),
      OP(isRelativeDrive, "1:", false),
  });
}

TEST(PosixRules, Normalise) {
  // Single-dot elements and repeated slashes go, but ".." stays, since resolving it could change
  // the target when a directory is a symbolic link. A final "." leaves its separator behind, so
  // "p/q/." becomes "p/q/". An empty path becomes ".", and a backslash is an ordinary character.
  check(std::vector<UnaryCase>{
      OP(normalise, "/x\\y//", "/x\\y/"),
      OP(normalise, "/p/./q", "/p/q"),
      OP(normalise, "/p/q/../r/s/", "/p/q/../r/s/"),
      OP(normalise, "./p/q/", "p/q/"),
      OP(normalise, ".", "."),
      OP(normalise, "./", "./"),
      OP(normalise, "./.", "./"),
      OP(normalise, "/./", "/"),
      OP(normalise, "/", "/"),
      OP(normalise, "p/q/.", "p/q/"),
      OP(normalise, "//top", "/top"),
      OP(normalise, "", "."),
      OP(normalise, "//a//b/", "/a/b/"),
      OP(normalise, "/usr/bin/gcc", "/usr/bin/gcc"),
      OP(normalise, "a/.", "a/"),
      OP(normalise, "././a/./.", "a/"),
      OP(normalise, "c:/x", "c:/x"),
  });
}

TEST(PosixRules, EqualLocus) {
  // Paths are equal when their normalised forms match apart from a trailing separator: "a//b/."
  // normalises to "a/b/" and so equals "a/b". Case counts, and ".." is not resolved.
  check(std::vector<BinaryPredicateCase>{
      OP(equalLocus, "p", "p/", true),
      OP(equalLocus, "p", "./p", true),
      OP(equalLocus, "p", "/p", false),
      OP(equalLocus, "p", "P", false),
      OP(equalLocus, "//a", "/a", true),
      OP(equalLocus, "", ".", true),
      OP(equalLocus, "/", "//", true),
      OP(equalLocus, "a/b", "a//b/.", true),
  });
}

TEST(PosixRules, MakeRelative) {
  // The base comes first. Equal paths give ".", and a path that is not below the base is returned
  // unchanged, without climbing through "..": "/a/b" and "/a" give "/a". Equality ignores a
  // doubled root, but the prefix walk does not, so "//a" and "/a" give "." while "//a" and "/a/b"
  // give "/a/b".
  check(std::vector<BinaryCase>{
      OP(makeRelative, "/d", "/d/r.log", "r.log"),
      OP(makeRelative, "/Top", "/top/k", "/top/k"),
      OP(makeRelative, "/top/", "/top/k/m/n", "k/m/n"),
      OP(makeRelative, "/p", "q", "q"),
      OP(makeRelative, "/p/q", "/p/q/r/", "r/"),
      OP(makeRelative, "s/t", "s/t/a/b/c", "a/b/c"),
      OP(makeRelative, "/a", "/a", "."),
      OP(makeRelative, "a", "a/", "."),
      OP(makeRelative, "/a/b", "/a", "/a"),
      OP(makeRelative, "//a", "/a", "."),
      OP(makeRelative, "//a", "/a/b", "/a/b"),
      OP(makeRelative, "/a/./b", "/a/b//c", "/a/b//c"),  // "." is an element of its own
      OP(makeRelative, "/a/b", "/a//b//c", "c"),
  });
}

TEST(PosixRules, Validity) {
  using namespace std::string_view_literals;
  // Only an empty path or one holding a NUL is invalid. The sv suffix keeps the NUL in the
  // argument, which a plain literal would cut off.
  check(std::vector<PredicateCase>{
      OP(isValid, "", false),
      OP(isValid, "a", true),
      OP(isValid, "a\0b"sv, false),
      OP(isValid, "a:*?<>|\t", true),
  });
  check(std::vector<UnaryCase>{
      OP(makeValid, "", "_"),
      OP(makeValid, "a\0b\0"sv, "a_b_"),
      OP(makeValid, "a/b", "a/b"),
  });
}

TEST(PosixRules, SearchPathFromEnvironment) {
  const char* saved = std::getenv("PATH");
  // The text is copied before the first setenv, which may invalidate the pointer from getenv;
  // after that, saved is used only to tell whether PATH was set.
  const std::string keep = saved ? saved : "";
  ::setenv("PATH", "/bin::/usr/bin", 1);
  EXPECT_EQ(lp::getSearchPath(), (std::vector<std::string>{"/bin", ".", "/usr/bin"}));
  ::setenv("PATH", "", 1);
  // A PATH that is set but empty still has one entry, the current directory; only an unset one
  // throws.
  EXPECT_EQ(lp::getSearchPath(), (std::vector<std::string>{"."}));
  ::unsetenv("PATH");
  try {
    (void)lp::getSearchPath();
    ADD_FAILURE() << "no exception";
  } catch (const locus::MissingEnvironmentVariable& e) {
    EXPECT_EQ(e.variable(), "PATH");
    EXPECT_NE(std::string(e.what()).find("PATH"), std::string::npos);
  }
  // If PATH was unset at the start, the unsetenv above has already restored that state.
  if (saved) ::setenv("PATH", keep.c_str(), 1);
}
