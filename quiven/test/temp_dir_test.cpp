/*
 * Checks that temporary directories get the first free number and go away however the work inside
 * them ends, unless keepTemp is set. The tests count what is left under the scratch temporary
 * directory after withTempDir has run a callback that succeeds, fails or throws.
 */
#include "quiven/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "fake_tools.hpp"
#include "quiven/run_program.hpp"

namespace quiven {
namespace {

using testing_support::Scratch;
namespace fs = std::filesystem;

TEST(TempDir, FirstFreeNumberAndPrivateMode) {
  Scratch s;
  // A plain file occupies a name as much as a directory does, so tmp0 and tmp1 are both passed
  // over.
  writeFile(s.tmp() + "/tmp0", "a file");
  fs::create_directory(s.tmp() + "/tmp1");
  const std::string d = detail::createTempDirectory();
  EXPECT_EQ(d, s.tmp() + "/tmp2");
  struct stat st;
  ASSERT_EQ(::stat(d.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TempDir, OtherCreationFailuresRaise) {
  Scratch s;
  // A missing parent must raise at once; trying further numbers could not help.
  testing_support::ScopedEnvVar t("TMPDIR", s.root() + "/does/not/exist");
  EXPECT_THROW(detail::createTempDirectory(), IoError);
}

TEST(TempDir, RemovedAfterSuccessFailureAndException) {
  Scratch s;
  M m(Env{});
  std::string seen;
  auto ok = withTempDir(m, [&](M&, const std::string& d) -> Result<int> {
    seen = d;
    writeFile(d + "/f", "x");
    fs::create_directory(d + "/sub");
    // Removal that followed this link would empty the scratch bin directory.
    fs::create_directory_symlink(s.bin(), d + "/sub/link");
    return 1;
  });
  EXPECT_EQ(ok, Result<int>(1));
  EXPECT_EQ(seen, s.tmp() + "/tmp0");
  EXPECT_EQ(s.tmpEntries(), 0u);
  EXPECT_TRUE(fs::exists(s.bin()));  // the link was removed, not followed

  auto failed = withTempDir(m, [](M& m, const std::string&) -> Result<int> { return m.throwE("no"); });
  EXPECT_FALSE(failed);
  EXPECT_EQ(s.tmpEntries(), 0u);

  EXPECT_THROW((void)withTempDir(m, [](M&, const std::string&) -> Result<int> { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(s.tmpEntries(), 0u);
}

TEST(TempDir, UnstartableToolRaisesAndTheDirectoryGoesAllTheSame) {
  Scratch s;
  // The file exists and is executable, but its interpreter does not, so starting it fails.
  writeFile(s.bin() + "/badinterp", "#!/nonexistent/interpreter\n");
  ::chmod((s.bin() + "/badinterp").c_str(), 0755);
  M m(Env{});
  EXPECT_THROW((void)withTempDir(m,
                                 [&](M& m, const std::string& d) {
                                   return compileWith(m, "c", {"-c"}, Program{s.bin() + "/badinterp", {}},
                                                      d + "/test.o", "int x;");
                                 }),
               IoError);
  EXPECT_EQ(s.tmpEntries(), 0u);
}

TEST(TempDir, KeepTempLeavesEveryDirectory) {
  Scratch s;
  M m(Env{.keepTemp = true});
  (void)withTempDir(m, [](M&, const std::string& d) -> Result<Unit> {
    writeFile(d + "/kept", "x");
    return Unit{};
  });
  (void)withTempDir(m, [](M& m, const std::string&) -> Result<Unit> { return m.throwE("fails"); });
  // The first directory stays after success, which pushes the second callback to tmp1, and that
  // one stays after a failure.
  EXPECT_TRUE(fs::exists(s.tmp() + "/tmp0/kept"));
  EXPECT_TRUE(fs::is_directory(s.tmp() + "/tmp1"));
}

}  // namespace
}  // namespace quiven
