// The Windows rules over character strings.  Raw string literals keep every
// backslash as written.
#include <gtest/gtest.h>

#include <cstdlib>

#include "case_tables.hpp"
#include "locus/windows.hpp"

namespace lw = locus::windows;
using namespace locus::test;
using namespace std::string_view_literals;
// Checks the Windows path rules as plain functions from string to string, by running tables of
// literal inputs and expected results. Rows with the same shape of arguments and result go into
// one vector, which check runs, while constants, optional results and exceptions are tested with
// direct expectations. The OP rows name functions without a namespace, and MODULE gives the alias
// that holds them. The tests are independent of one another; only the last touches shared state,
// the PATH of the process, which it changes with POSIX calls and then puts back.
#define MODULE lw

TEST(WindowsRules, Separators) {
  EXPECT_EQ(lw::pathSeparator, '\\');
  EXPECT_EQ(lw::pathSeparators, "\\/");
  EXPECT_EQ(lw::searchPathSeparator, ';');
  EXPECT_TRUE(lw::isPathSeparator('\\'));
  EXPECT_TRUE(lw::isPathSeparator('/'));
  EXPECT_FALSE(lw::isPathSeparator(':'));
  EXPECT_TRUE(lw::isSearchPathSeparator(';'));
  // Pins the size of the reserved-name table, so adding or dropping a name fails here even if no
  // row in the Validity test uses it.
  EXPECT_EQ(lw::badElements.size(), 23u);
}

// Splitting at ";" comes before quotes are looked at, so a quoted entry that holds a semicolon
// breaks into two pieces, each keeping its lone quote. Empty pieces are dropped before quotes are
// stripped, which is why "a;;b" gives two entries while a bare pair of quotes still gives one
// empty entry. Quotes go only when they stand at both ends of a piece.
TEST(WindowsRules, SplitSearchPath) {
  check(std::vector<ListCase>{
      OP(splitSearchPath, "a;b;c", {"a", "b", "c"}),
      OP(splitSearchPath, "a;;b", {"a", "b"}),
      OP(splitSearchPath, "", {}),
      OP(splitSearchPath, "a;", {"a"}),
      OP(splitSearchPath, R"("")", {""}),
      OP(splitSearchPath, R"("c:\a b")", {R"(c:\a b)"}),
      OP(splitSearchPath, R"("c:\a;b")", {R"("c:\a)", R"(b")"}),
      OP(splitSearchPath, R"(")", {R"(")"}),
      OP(splitSearchPath, R"("a)", {R"("a)"}),
  });
}

TEST(WindowsRules, DriveReaders) {
  using Read = std::optional<std::pair<std::string, std::string>>;
  // The readers share one signature, so a function pointer lets them share one table. The op text
  // serves only the failure message.
  struct Case {
    const char* op;
    Read (*f)(std::string_view);
    std::string_view in;
    Read out;
  };
  // A letter drive takes the whole run of separators after the colon, but a share takes just one
  // after the server name. So `C:\/\w` leaves "w", and `\\\w` reads as an empty server name closed
  // by the third separator. "é:" fails because only an ASCII letter counts. The extended prefix
  // accepts either slash and any case of UNC, but UNC needs its closing separator: `\\?\UNC` gives
  // no drive at all.
  const Case cases[] = {
      {"letter", lw::readDriveLetter, "c:", Read({"c:", ""})},
      {"letter", lw::readDriveLetter, "C:w", Read({"C:", "w"})},
      {"letter", lw::readDriveLetter, R"(C:\/\w)", Read({R"(C:\/\)", "w"})},
      {"letter", lw::readDriveLetter, "1:", std::nullopt},
      {"letter", lw::readDriveLetter, ":", std::nullopt},
      {"letter", lw::readDriveLetter, "é:", std::nullopt},
      {"letter", lw::readDriveLetter, "ab:", std::nullopt},
      {"share", lw::readDriveShare, R"(\\srv\vol\x)", Read({R"(\\srv\)", R"(vol\x)"})},
      {"share", lw::readDriveShare, R"(\\srv)", Read({R"(\\srv)", ""})},
      {"share", lw::readDriveShare, R"(\\\w)", Read({R"(\\\)", "w"})},
      {"share", lw::readDriveShare, R"(\\)", Read({R"(\\)", ""})},
      {"share", lw::readDriveShare, R"(\x)", std::nullopt},
      {"unc", lw::readDriveUNC, R"(\\?\UNC\srv\vol\x)", Read({R"(\\?\UNC\srv\)", R"(vol\x)"})},
      {"unc", lw::readDriveUNC, R"(//?/unc/srv/x)", Read({R"(//?/unc/srv/)", "x"})},
      {"unc", lw::readDriveUNC, R"(\\?\UNC\)", Read({R"(\\?\UNC\)", ""})},
      {"unc", lw::readDriveUNC, R"(\\?\unc\srv\s)", Read({R"(\\?\unc\srv\)", "s"})},
      {"unc", lw::readDriveUNC, R"(\\?\UNC)", std::nullopt},
      {"unc", lw::readDriveUNC, R"(\\?\)", std::nullopt},
      {"unc", lw::readDriveUNC, R"(\\?\w)", std::nullopt},
      {"unc", lw::readDriveUNC, R"(\\?\D:f)", Read({R"(\\?\D:)", "f"})},
      {"unc", lw::readDriveUNC, R"(\\?\C:\w)", Read({R"(\\?\C:\)", "w"})},
      {"unc", lw::readDriveUNC, R"(\\?\C:)", Read({R"(\\?\C:)", ""})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.op << " [" << c.in << "]";
  // Each row is an input and its expected split. Only the first string of the first pair is read;
  // the empty one beside it just fills the pair. The server name keeps its closing separator, even
  // when the name itself is empty.
  const std::pair<std::string, std::string> names[][2] = {
      {{R"(srv\vol)", ""}, {R"(srv\)", "vol"}},
      {{"srv", ""}, {"srv", ""}},
      {{R"(\vol)", ""}, {R"(\)", "vol"}},
      {{"", ""}, {"", ""}},
  };
  for (const auto& n : names) EXPECT_EQ(lw::readDriveShareName(n[0].first), n[1]) << n[0].first;
}

TEST(WindowsRules, Drives) {
  // Text that readDriveUNC refuses can still have a drive: `\\?\UNC` splits after `\\?\`, with "?"
  // standing where a server name would. `\\.\pipe\x` splits the same way, with "." as the name. A
  // single leading separator is no drive.
  check(std::vector<PairCase>{
      OP(splitDrive, R"(\\?\UNC)", R"(\\?\)", "UNC"),
      OP(splitDrive, R"(\\?\)", R"(\\?\)", ""),
      OP(splitDrive, R"(\\?\w\x)", R"(\\?\)", R"(w\x)"),
      OP(splitDrive, R"(\\.\pipe\x)", R"(\\.\)", R"(pipe\x)"),
      OP(splitDrive, "//srv/vol", "//srv/", "vol"),
      OP(splitDrive, R"(\w)", "", R"(\w)"),
      OP(splitDrive, "/", "", "/"),
      OP(splitDrive, "", "", ""),
      OP(splitDrive, R"(\\?\UNC\srv\vol)", R"(\\?\UNC\srv\)", "vol"),
  });
  // No separator goes in after a drive letter, because "C:w" (relative to the current directory of
  // C) and `C:\w` are different paths. "ab:" and "1:" are not drive letters, so they are joined
  // like ordinary directories.
  check(std::vector<BinaryCase>{
      OP(joinDrive, "C:", "w", "C:w"),
      OP(joinDrive, "c:", "w", "c:w"),
      OP(joinDrive, R"(C:\)", "w", R"(C:\w)"),
      OP(joinDrive, "dir/", "f", "dir/f"),
      OP(joinDrive, "ab:", "x", R"(ab:\x)"),
      OP(joinDrive, "1:", "w", R"(1:\w)"),
      OP(joinDrive, R"(\\srv)", "vol", R"(\\srv\vol)"),
  });
  // A path is absolute only if neither the current drive nor a current directory can change its
  // meaning. `\w` still depends on the drive and "c:w" on that drive's directory, so both are
  // relative. `\\?\c:x` is absolute even without a separator after the colon. isDrive asks whether
  // nothing is left after the drive, so `\\srv\vol` fails because of "vol".
  check(std::vector<PredicateCase>{
      OP(isRelative, "c:w", true),
      OP(isRelative, R"(\w)", true),
      OP(isRelative, "w", true),
      OP(isRelative, "/", true),
      OP(isRelative, "", true),
      OP(isRelative, R"(c:\w)", false),
      OP(isRelative, "c:/", false),
      OP(isRelative, R"(\\srv\vol)", false),
      OP(isRelative, R"(\\?\c:x)", false),
      OP(isRelative, R"(\\?\c:\x)", false),
      OP(isAbsolute, R"(c:\w)", true),
      OP(isDrive, "C:", true),
      OP(isDrive, R"(C:\)", true),
      OP(isDrive, R"(\\srv)", true),
      OP(isDrive, R"(\\srv\)", true),
      OP(isDrive, R"(\\?\UNC\)", true),
      OP(isDrive, R"(\\srv\vol)", false),
      OP(isDrive, R"(\)", false),
      OP(isDrive, "", false),
  });
}

TEST(WindowsRules, FileNames) {
  // The two forms differ when there is no directory: splitFileName answers "./" and splitFileName_
  // answers an empty string. After `\\?\UNC\` the share name belongs to the directory, so
  // `\\?\UNC\srv\vol` has no file name, although splitDrive ends the drive before "vol". With the
  // plain `\\srv\vol`, "vol" is the file.
  check(std::vector<PairCase>{
      OP(splitFileName, R"(c:\dir\f.txt)", R"(c:\dir\)", "f.txt"),
      OP(splitFileName, "f", "./", "f"),
      OP(splitFileName, "C:w", "C:", "w"),
      OP(splitFileName, R"(\\srv)", R"(\\srv)", ""),
      OP(splitFileName, R"(\\srv\vol)", R"(\\srv\)", "vol"),
      OP(splitFileName, R"(\\?\UNC\srv\vol)", R"(\\?\UNC\srv\vol)", ""),
      OP(splitFileName, R"(\\?\C:)", R"(\\?\C:)", ""),
      OP(splitFileName, R"(\\?\C:\w)", R"(\\?\C:\)", "w"),
      OP(splitFileName, R"(\\\)", R"(\\\)", ""),
      OP(splitFileName_, "C:", "C:", ""),
      OP(splitFileName_, "f", "", "f"),
      OP(splitFileName_, R"(\w)", R"(\)", "w"),
      OP(splitFileName_, R"(\\)", R"(\\)", ""),
      OP(splitFileName_, R"(\\?\UNC\srv)", R"(\\?\UNC\srv)", ""),
      OP(splitFileName_, R"(\\?\w)", R"(\\?\)", "w"),
      OP(splitFileName_, R"(\\srv\vol\f)", R"(\\srv\vol\)", "f"),
      OP(splitFileName_, R"(\\?\UNC\srv\vol\f)", R"(\\?\UNC\srv\vol\)", "f"),
  });
  // Trailing separators are dropped only where that keeps the meaning: `f\\` loses both, but `C:\`
  // would turn into the drive-relative "C:" and stays whole, as does text made of nothing but
  // separators. Adding one to "C:" does change the meaning, from the drive's current directory to
  // its root.
  check(std::vector<UnaryCase>{
      OP(takeDirectory, "C:", "C:"),
      OP(takeDirectory, R"(\\srv)", R"(\\srv)"),
      OP(takeDirectory, R"(c:\x\)", R"(c:\x)"),
      OP(takeDirectory, "/", "/"),
      OP(takeDirectory, "f", "."),
      OP(dropTrailingPathSeparator, R"(f\\)", "f"),
      OP(dropTrailingPathSeparator, R"(C:\)", R"(C:\)"),
      OP(dropTrailingPathSeparator, R"(\\srv\)", R"(\\srv\)"),
      OP(dropTrailingPathSeparator, R"(\)", R"(\)"),
      OP(dropTrailingPathSeparator, "/", "/"),
      OP(dropTrailingPathSeparator, R"(\/)", R"(\/)"),
      OP(addTrailingPathSeparator, "C:", R"(C:\)"),
      OP(addTrailingPathSeparator, "", R"(\)"),
  });
}

TEST(WindowsRules, Extensions) {
  // Only a dot in the last element, after the drive, starts an extension, so the dots in `f.txt\k`
  // and in the server name `\\a.b` do not count. splitExtension cuts at the last such dot,
  // splitExtensions at the first: "f.tar.gz" gives ".tar.gz".
  check(std::vector<PairCase>{
      OP(splitExtension, R"(c:\dir\f.txt)", R"(c:\dir\f)", ".txt"),
      OP(splitExtension, "C:w.x", "C:w", ".x"),
      OP(splitExtension, R"(f.txt\k)", R"(f.txt\k)", ""),
      OP(splitExtension, R"(f.txt/k)", R"(f.txt/k)", ""),
      OP(splitExtension, R"(\\a.b)", R"(\\a.b)", ""),
      OP(splitExtension, R"(\\?\UNC\srv\sh.are)", R"(\\?\UNC\srv\sh)", ".are"),
      OP(splitExtensions, R"(c:\dir\f.tar.gz)", R"(c:\dir\f)", ".tar.gz"),
      OP(splitExtensions, R"(\\srv\sh\a.b.c)", R"(\\srv\sh\a)", ".b.c"),
  });
  // The share name is a directory for hasExtension but not for takeExtension.
  EXPECT_FALSE(lw::hasExtension(R"(\\?\UNC\srv\sh.are)"));
  // addExtension supplies a missing dot and works on the part after the drive, which it then joins
  // back. That join is why `\\srv` gains a separator and "C:" does not. In combine, a second path
  // that has a drive or starts with a separator replaces the first entirely, so "C:" with `\w`
  // gives `\w` and loses the drive.
  check(std::vector<BinaryCase>{
      OP(addExtension, "C:", "txt", "C:.txt"),
      OP(addExtension, R"(c:\)", "txt", R"(c:\.txt)"),
      OP(addExtension, R"(\\srv)", "txt", R"(\\srv\.txt)"),
      OP(addExtension, R"(c:\x)", "", R"(c:\x)"),
      OP(addExtension, R"(\\)", "e", R"(\\.e)"),
      // The extended drive is not closed by a separator, so joining puts one in.
      OP(addExtension, R"(\\?\D:f)", "e", R"(\\?\D:\f.e)"),
      OP(combine, "C:", "w", "C:w"),
      OP(combine, "C:", R"(\w)", R"(\w)"),
      OP(combine, "a", "C:x", "C:x"),
      OP(combine, "a", "", "a"),
      OP(combine, "dir", R"(\\srv\x)", R"(\\srv\x)"),
      OP(combine, "dir", "x", R"(dir\x)"),
      OP(combine, "dir/", "x", "dir/x"),
  });
}

TEST(WindowsRules, Elements) {
  // splitPath leaves every separator on the element before it, so putting the pieces end to end
  // gives the input back, doubled separators included. splitDirectories strips them from the
  // elements but not from the drive, where they carry meaning.
  check(std::vector<ListCase>{
      OP(splitPath, R"(\\srv\vol\a\\b\)", {R"(\\srv\)", R"(vol\)", R"(a\\)", R"(b\)"}),
      OP(splitPath, R"(C:a\b)", {"C:", R"(a\)", "b"}),
      OP(splitPath, R"(\a\b\)", {R"(\)", R"(a\)", R"(b\)"}),
      OP(splitDirectories, R"(\\srv\vol\a\\b\)", {R"(\\srv\)", "vol", "a", "b"}),
  });
  EXPECT_EQ(lw::joinPath({"C:", "a", "b"}), R"(C:a\b)");
  // Joining follows combine: the drive element discards the "x" before it, and "a" is then added
  // without a separator.
  EXPECT_EQ(lw::joinPath({"x", "C:", "a"}), R"(C:a)");
}

TEST(WindowsRules, Validity) {
  // Reserved names are matched in any case, in every element after the drive, on the text before
  // the first dot with trailing spaces ignored. So "con .txt" fails, while " con", ".con" and the
  // server in `\\con\x` pass. An extended drive must end in a separator, though `\\srv` need not.
  // The literal "a\x1F" is split from "b" because b is a hex digit and would join the escape. The
  // sv suffix keeps the characters after an embedded NUL.
  check(std::vector<PredicateCase>{
      OP(isValid, "", false),
      OP(isValid, R"(c:\wd)", true),
      OP(isValid, "c:/wd", true),
      OP(isValid, "c:wd", true),
      OP(isValid, R"(c:\wd:w)", false),
      OP(isValid, "wd*", false),
      OP(isValid, R"(c:\wd\nul)", false),
      OP(isValid, R"(c:\wd\prn.txt)", false),
      OP(isValid, R"(c:\nul\f)", false),
      OP(isValid, R"(a\aux\b)", false),
      OP(isValid, "con .txt", false),
      OP(isValid, "CON.LOG.old", false),
      OP(isValid, R"(nul\)", false),
      OP(isValid, "lpt9.x", false),
      OP(isValid, "clock$", false),
      OP(isValid, "COM1:", false),
      OP(isValid, "com0", true),
      OP(isValid, " con", true),
      OP(isValid, ".con", true),
      OP(isValid, "xcon", true),
      OP(isValid, "con_", true),
      OP(isValid, R"(\\)", false),
      OP(isValid, R"(\\\w)", false),
      OP(isValid, R"(\\srv)", true),
      OP(isValid, "//srv", true),
      OP(isValid, R"(\\srv\vol)", true),
      OP(isValid, R"(\\con\x)", true),
      OP(isValid, R"(\\?\UNC\srv)", false),
      OP(isValid, R"(\\?\UNC\srv\)", true),
      OP(isValid, R"(\\?\UNC\)", true),
      OP(isValid, R"(\\?\D:f)", false),
      OP(isValid, R"(\\?\D:\f)", true),
      OP(isValid, "C:", true),
      OP(isValid, "a\tb", false),
      OP(isValid, "a\x1F" "b", false),  // the last control character
      OP(isValid, "a b", true),
      OP(isValid, "a\x7F" "b", true),
      OP(isValid, "aéb", true),
      OP(isValid, "a\0b"sv, false),
      OP(isValid, "c\0:\\x"sv, false),
  });
}

TEST(WindowsRules, MakeValid) {
  // Bad characters are replaced before names are checked: "COM1:" becomes "COM1_", which is no
  // longer reserved and so gets no second underscore. A reserved name gets its underscore just
  // before the first dot, after any spaces, as in "con _.txt". A share without a server name turns
  // into `\\drive` and loses the rest of the path, and an extended drive gains its closing
  // separator.
  check(std::vector<UnaryCase>{
      OP(makeValid, "", "_"),
      OP(makeValid, R"(\\)", R"(\\drive)"),
      OP(makeValid, R"(\\\w)", R"(\\drive)"),
      OP(makeValid, R"(\\?\UNC\srv)", R"(\\?\UNC\srv\)"),
      OP(makeValid, R"(\\?\c:)", R"(\\?\c:\)"),
      OP(makeValid, R"(\\?\D:f)", R"(\\?\D:\f)"),
      OP(makeValid, R"(\\?\c:\x*y)", R"(\\?\c:\x_y)"),
      OP(makeValid, R"(c:\x\aux.c\y)", R"(c:\x\aux_.c\y)"),
      OP(makeValid, R"(c:\a:b\con)", R"(c:\a_b\con_)"),
      OP(makeValid, "COM1:", "COM1_"),
      OP(makeValid, R"(a\\nul\\b)", R"(a\\nul_\\b)"),
      OP(makeValid, "con.", "con_."),
      OP(makeValid, "con .txt", "con _.txt"),
      OP(makeValid, "CON.LOG.old", "CON_.LOG.old"),
      OP(makeValid, "lpt1.tar.gz", "lpt1_.tar.gz"),
      OP(makeValid, R"(nul\)", R"(nul_\)"),
      OP(makeValid, R"(c:\wd\ok.txt)", R"(c:\wd\ok.txt)"),
      OP(makeValid, "wd*", "wd_"),
      OP(makeValid, "a\tb", "a_b"),
      OP(makeValid, "a\0b"sv, "a_b"),
  });
  // The drive is not repaired: a NUL in the server name stays, still invalid.
  const std::string bad = lw::makeValid("\\\\s\0v\\x"sv);
  EXPECT_EQ(bad, "\\\\s\0v\\x"sv);
  // The result of makeValid can therefore still fail isValid, so a caller that needs a valid path
  // has to ask again.
  EXPECT_FALSE(lw::isValid(bad));
}

TEST(WindowsRules, NormaliseDrive) {
  // Only a plain drive letter is raised to upper case. Slashes turn into backslashes and a run
  // after the colon shrinks to one, but a drive starting with `\\?\` comes back as it was.
  check(std::vector<UnaryCase>{
      OP(normaliseDrive, "", ""),
      OP(normaliseDrive, "c:", "C:"),
      OP(normaliseDrive, "c:/", R"(C:\)"),
      OP(normaliseDrive, R"(c:\\/)", R"(C:\)"),
      OP(normaliseDrive, "//srv/", R"(\\srv\)"),
      OP(normaliseDrive, R"(\\?\c:\)", R"(\\?\c:\)"),
  });
}

TEST(WindowsRules, Normalise) {
  // ".." is kept, since removing it could name another file when a directory is a link. A final
  // "." counts as a trailing separator, so `C:\a\.` gives `C:\a\`, yet after a bare drive letter
  // that separator is dropped: `c:a\` gives "C:a". Only the leading drive is raised to upper case;
  // one found in a later element keeps its spelling, as `a\c:` shows.
  check(std::vector<UnaryCase>{
      OP(normalise, R"(c:\\\f)", R"(C:\f)"),
      OP(normalise, "c:/f", R"(C:\f)"),
      OP(normalise, "c:", "C:"),
      OP(normalise, R"(c:\)", R"(C:\)"),
      OP(normalise, R"(c:\\)", R"(C:\)"),
      OP(normalise, R"(c:\\/)", R"(C:\)"),
      OP(normalise, "C:.", "C:"),
      OP(normalise, R"(C:.\)", "C:"),
      OP(normalise, R"(c:..\)", "C:.."),
      OP(normalise, R"(C:\.)", R"(C:\)"),
      OP(normalise, "c:f.txt", "C:f.txt"),
      OP(normalise, R"(c:a\)", "C:a"),
      OP(normalise, R"(C:\a\.)", R"(C:\a\)"),
      OP(normalise, "/", R"(\)"),
      OP(normalise, R"(\)", R"(\)"),
      OP(normalise, "//", R"(\\)"),
      OP(normalise, "", "."),
      OP(normalise, ".", "."),
      OP(normalise, R"(.\)", R"(.\)"),
      OP(normalise, "./", R"(.\)"),
      OP(normalise, "./a", "a"),
      OP(normalise, "/a/./b/", R"(\a\b\)"),
      OP(normalise, "a/../b", R"(a\..\b)"),
      OP(normalise, "//srv/vol/x/", R"(\\srv\vol\x\)"),
      OP(normalise, "//srv//x//", R"(\\srv\\x\)"),
      OP(normalise, R"(\\?\c:\)", R"(\\?\c:\)"),
      OP(normalise, "//?/UNC/srv/vol", R"(\\?\UNC\srv\vol)"),
      OP(normalise, R"(\\.\pipe\x)", R"(\\.\pipe\x)"),
      // An element that reads as a drive swallows what stands before it.
      OP(normalise, R"(a\c:)", "c:"),
      OP(normalise, R"(x\y\C:z)", "C:z"),
      OP(normalise, R"(\c:)", "c:"),
      OP(normalise, "c:c:/x", "C:c:/x"),
  });
}

TEST(WindowsRules, EqualLocus) {
  // Equality ignores case, slash style and a trailing separator, except where the separator
  // belongs to a drive: `C:\` and "c:" differ. Folding comes before the drive is recognised, so
  // U+0130 with a colon acts as drive "i:" and its trailing separator counts. Folding can also
  // change the length in bytes, so unequal lengths prove nothing.
  check(std::vector<BinaryPredicateCase>{
      OP(equalLocus, "w", "W", true),
      OP(equalLocus, "w", R"(w\)", true),
      OP(equalLocus, "a", R"(a\.)", true),
      OP(equalLocus, ".", "", true),
      OP(equalLocus, R"(a\\b)", "a/b", true),
      OP(equalLocus, R"(C:\w)", "c:/W/", true),
      OP(equalLocus, R"(\\srv\a)", "//SRV/A", true),
      OP(equalLocus, "c:a", R"(c:\a)", false),
      OP(equalLocus, R"(C:\)", "c:", false),
      OP(equalLocus, "É", "é", true),
      OP(equalLocus, "ÀÉÎ", "àéî", true),
      OP(equalLocus, "Ω", "ω", true),
      OP(equalLocus, "K", "\u212A", true),           // Kelvin sign folds to k
      OP(equalLocus, "\u023A", "\u2C65", true),      // 2 bytes fold to 3
      OP(equalLocus, "\u0130:\\", "i:\\", true),     // I with dot folds into a drive
      OP(equalLocus, "\u0130:\\", "\u0130:", false),
      OP(equalLocus, "\xC3", "\xC3", true),           // ill-formed bytes compare as bytes
      OP(equalLocus, "\xC3", "\xE3", false),
      // Lower case is not folded further: U+1E9E (capital sharp s) lowers to U+00DF.
      OP(equalLocus, "\u1E9E", "\u00DF", true),
      // A "?" after two separators is an extended prefix only when it is
      // spelled exactly; any other spelling keeps the paths apart.
      OP(equalLocus, "//?/UNC", R"(/\?/./UNC/\)", false),
  });
}

TEST(WindowsRules, MakeRelative) {
  // The first argument is the root, the second the path. Elements are compared as equalLocus does,
  // but the result keeps the path's own spelling, so `Kit\` keeps its capital and separator. A
  // path that is not below the root comes back unchanged, with no ".." built to reach it, and the
  // root itself gives ".". Since ".." is not resolved, `c:\x\..\y` under `c:\x` gives `..\y`,
  // which leads out of the root.
  check(std::vector<BinaryCase>{
      OP(makeRelative, R"(C:\Top)", R"(c:\top\kit)", "kit"),
      OP(makeRelative, R"(C:\Top\)", R"(C:\top\Kit\)", R"(Kit\)"),
      OP(makeRelative, R"(C:\Top)", R"(D:\Top\Kit)", R"(D:\Top\Kit)"),
      OP(makeRelative, R"(C:\Top)", R"(C:Top\Kit)", R"(C:Top\Kit)"),
      OP(makeRelative, "/Top", "/top/kit", "kit"),
      OP(makeRelative, R"(c:\)", R"(C:\x)", "x"),
      OP(makeRelative, R"(\\srv\vol)", R"(\\SRV\vol\x)", "x"),
      OP(makeRelative, R"(\\srv\p)", R"(\\srv\q\x)", R"(\\srv\q\x)"),
      OP(makeRelative, R"(\a)", R"(\\srv\a)", R"(\\srv\a)"),
      OP(makeRelative, R"(C:\a)", R"(C:\a\)", "."),
      OP(makeRelative, R"(c:\x)", R"(c:\x\..\y)", R"(..\y)"),
      OP(makeRelative, "C:", "c:x", "x"),
      OP(makeRelative, "//a", "/a/b", "/a/b"),
      // The element read as a drive: the result names another drive.
      OP(makeRelative, R"(\)", R"(\c:/)", R"(c:/)"),
  });
  // takeAbs returns the root in a form fit for comparison, with lower case letters and
  // backslashes, and an empty string when there is none. A lone leading separator counts as a root
  // here, although isRelative calls such a path relative.
  check(std::vector<UnaryCase>{
      OP(takeAbs, R"(C:\W\)", R"(c:\)"),
      OP(takeAbs, "C:", "c:"),
      OP(takeAbs, R"(\\SRV\x)", R"(\\srv\)"),
      OP(takeAbs, "//SRV/x", R"(\\srv\)"),
      OP(takeAbs, "/x", R"(\)"),
      OP(takeAbs, "x", ""),
      OP(dropAbs, "/x", "x"),
      OP(dropAbs, R"(C:\x)", "x"),
      OP(dropAbs, "x", "x"),
      OP(makeRelative_takeAbs, "C:", "c:"),
      OP(makeRelative_dropAbs, R"(\\s\x)", "x"),
  });
}

TEST(WindowsRules, SearchPathFromEnvironment) {
  const char* saved = std::getenv("PATH");
  // The text has to be copied before setenv runs, since that may overwrite or free what getenv
  // pointed to. Afterwards the old pointer is only tested for null.
  const std::string keep = saved ? saved : "";
  ::setenv("PATH", R"(C:\bin;;"D:\a b";)", 1);
  EXPECT_EQ(lw::getSearchPath(), (std::vector<std::string>{R"(C:\bin)", R"(D:\a b)"}));
  ::unsetenv("PATH");
  // An unset PATH is an error, unlike an empty one, which splitSearchPath turns into an empty
  // list.
  EXPECT_THROW((void)lw::getSearchPath(), locus::MissingEnvironmentVariable);
  // PATH is unset at this point, so a process that started without it needs nothing more. The
  // EXPECT macros let the test go on after a mismatch, so a failed comparison above does not skip
  // this.
  if (saved) ::setenv("PATH", keep.c_str(), 1);
}
