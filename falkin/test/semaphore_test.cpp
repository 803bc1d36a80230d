/*
 * Exercises named semaphores inside one process against the system's own implementation: names,
 * count limits, sharing, removal and file modes. Failing calls go through errnoOf or messageOf,
 * which turn a thrown system_error into a value to compare. After a failure the tests look at the
 * names or counts again, since a failed call must create nothing and keep existing units.
 */
#include "falkin/semaphore.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <set>
#include <string>
#include <system_error>

#include "quoted_name.hpp"
#include "test_support.hpp"

namespace {

using namespace falkin;
using falkin::test_support::NameGuard;
using falkin::test_support::uniqueName;

// The errno of the system_error that `f` throws, 0 if it throws nothing.
template <class F>
int errnoOf(F&& f) {
  // Another kind of exception passes through and fails the test that called.
  try {
    f();
  } catch (const std::system_error& e) {
    // The number is an errno only in the system category, so the category is checked before the
    // value is used.
    EXPECT_EQ(e.code().category(), std::system_category());
    return e.code().value();
  }
  return 0;
}

// Equality looks at the text alone. "/a" and "a" differ here although both open the same
// semaphore.
TEST(SemaphoreName, EqualWhenTheStringsAre) {
  EXPECT_EQ(SemaphoreName("a"), SemaphoreName("a"));
  EXPECT_NE(SemaphoreName("/a"), SemaphoreName("a"));
  EXPECT_EQ(SemaphoreName("x/y").getSemaphoreName(), "x/y");
}

TEST(Semaphore, RefusesANullHandle) {
  EXPECT_THROW(Semaphore(SemaphoreName("n"), nullptr), std::invalid_argument);
}

TEST(Semaphore, BadNamesAreTheSystemsErrors) {
  struct Case {
    std::string name;
    std::set<int> errors;  // of create and of open alike
  };
  const Case cases[] = {
      {"", {EINVAL}},
      {"/", {EINVAL}},
      {uniqueName() + "/inner", {EINVAL}},
      // The system would see only the part before the NUL, a name that does
      // not exist (ENOENT) or, for create, another semaphore.
      {uniqueName() + std::string(1, '\0') + "tail", {EINVAL}},
      {uniqueName() + std::string(260, 'x'), {EINVAL, ENAMETOOLONG}},
  };
  for (const Case& c : cases) {
    // The count 1 is valid, so only the name can cause the error. Create runs before open: had it
    // made a semaphore, the open below would succeed and report 0.
    int created = errnoOf([&] { (void)createSemaphore(SemaphoreName(c.name), 1); });
    EXPECT_TRUE(c.errors.count(created)) << "create \"" << c.name << "\" gave errno " << created;
    int opened = errnoOf([&] { (void)openSemaphore(SemaphoreName(c.name)); });
    EXPECT_TRUE(c.errors.count(opened)) << "open \"" << c.name << "\" gave errno " << opened;
  }
  EXPECT_TRUE(test_support::leftoverSemaphores().empty());
}

// The message of `f`'s system_error.
template <class F>
std::string messageOf(F&& f) {
  try {
    f();
  } catch (const std::system_error& e) {
    return e.what();
  }
  // An empty message means nothing was thrown, and it matches none of the expected texts.
  return "";
}

TEST(Semaphore, MessagesShowNamesEscapedAndShortened) {
  std::string missing = uniqueName();
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {missing, "sem_open \"" + missing + "\""},
      {missing + std::string(1, '\0') + "x\n\x7f", "sem_open \"" + missing + "\\x00x\\x0a\\x7f\""},
      {missing + "\"q\\", "sem_open \"" + missing + "\\\"q\\\\\""},
      {std::string(100'000, 'n'), "sem_open \"" + std::string(64, 'n') + "\"... (100000 bytes)"},
  };
  for (const Case& c : cases) {
    std::string m = messageOf([&] { (void)openSemaphore(SemaphoreName(c.name)); });
    // Only the start is compared, because system_error adds the system's own description of the
    // error after it.
    EXPECT_EQ(m.compare(0, c.shown.size(), c.shown), 0) << m;
    EXPECT_EQ(m.find('\0'), std::string::npos);
    EXPECT_LT(m.size(), 200u);
  }
  // The name has 300 letters and a tab, 301 bytes. The tab lies beyond the 64 bytes shown, so no
  // escape appears, but it still counts in the length.
  std::string count = messageOf([] { (void)createSemaphore(SemaphoreName(std::string(300, 'c') + "\t"), -1); });
  std::string countShown = "sem_open \"" + std::string(64, 'c') + "\"... (301 bytes): initial count -1";
  EXPECT_EQ(count.compare(0, countShown.size(), countShown), 0) << count;
}

TEST(QuotedName, CutsLongNamesOnACharacterBoundary) {
  // 63 ASCII bytes, then a two-byte character across the 64-byte mark.
  std::string name = std::string(63, 'a') + "\xc3\xa9" + std::string(10, 'b');
  // A cut at 64 bytes would split the two-byte character, so the cut moves back to 63. The length
  // given is that of the whole name: 63 + 2 + 10 = 75.
  EXPECT_EQ(falkin::detail::quotedName(name), "\"" + std::string(63, 'a') + "\"... (75 bytes)");
  std::string exact(64, 'e');
  EXPECT_EQ(falkin::detail::quotedName(exact), "\"" + exact + "\"") << "64 bytes are shown whole";
  EXPECT_EQ(falkin::detail::quotedName(""), "\"\"");
}

TEST(Semaphore, CreateNeverReusesAnExistingName) {
  NameGuard g(uniqueName());
  Semaphore first = createSemaphore(SemaphoreName(g.name()), 1);
  // The count 5 differs from the first one, so a create that reset the existing semaphore would
  // show in the next check.
  EXPECT_EQ(errnoOf([&] { (void)createSemaphore(SemaphoreName(g.name()), 5); }), EEXIST);
  EXPECT_EQ(getSemaphoreValue(first), 1) << "the failed create left the count alone";
}

TEST(Semaphore, OpenNeverCreates) {
  std::string name = uniqueName();
  EXPECT_EQ(errnoOf([&] { (void)openSemaphore(SemaphoreName(name)); }), ENOENT);
  EXPECT_TRUE(test_support::leftoverSemaphores().empty());
}

TEST(Semaphore, CountsOutsideTheSystemsRangeFailInsteadOfWrapping) {
  // The range must be checked on the 64-bit value. Narrowed to 32 bits first, 2^32, -2^32 and
  // INT64_MIN would all become 0, a valid count, and the create would succeed.
  for (std::int64_t count : {std::int64_t{-1}, std::int64_t{SEM_VALUE_MAX} + 1, std::int64_t{1} << 32,
                             -(std::int64_t{1} << 32), INT64_MAX, INT64_MIN}) {
    NameGuard g(uniqueName());
    EXPECT_EQ(errnoOf([&] { (void)createSemaphore(SemaphoreName(g.name()), count); }), EINVAL) << count;
    EXPECT_EQ(errnoOf([&] { (void)freshSemaphore(g.name(), count); }), EINVAL) << count;
    EXPECT_EQ(errnoOf([&] { (void)openSemaphore(SemaphoreName(g.name())); }), ENOENT)
        << "nothing was created for " << count;
  }
}

TEST(Semaphore, CountsAtTheEdgesOfTheRange) {
  NameGuard zero(uniqueName()), top(uniqueName());
  EXPECT_EQ(getSemaphoreValue(createSemaphore(SemaphoreName(zero.name()), 0)), 0);
  Semaphore full = createSemaphore(SemaphoreName(top.name()), SEM_VALUE_MAX);
  EXPECT_EQ(getSemaphoreValue(full), SEM_VALUE_MAX);
  EXPECT_EQ(errnoOf([&] { releaseSemaphore(full, 1); }), EOVERFLOW);
  EXPECT_EQ(getSemaphoreValue(full), SEM_VALUE_MAX);
}

TEST(Semaphore, ReleaseStopsAtTheFirstFailureKeepingEarlierUnits) {
  NameGuard g(uniqueName());
  Semaphore s = createSemaphore(SemaphoreName(g.name()), SEM_VALUE_MAX - 2);
  // Two posts bring the count from SEM_VALUE_MAX - 2 to the maximum and the third overflows. The
  // two units stay, so a caller that catches the error cannot assume that nothing was released.
  EXPECT_EQ(errnoOf([&] { releaseSemaphore(s, 5); }), EOVERFLOW);
  EXPECT_EQ(getSemaphoreValue(s), SEM_VALUE_MAX);
}

TEST(Semaphore, UnitsComeAndGo) {
  NameGuard g(uniqueName());
  Semaphore s = createSemaphore(SemaphoreName(g.name()), 2);
  EXPECT_EQ(s.semaphoreName(), SemaphoreName(g.name()));
  EXPECT_TRUE(tryWaitOnSemaphore(s));
  waitOnSemaphore(s);
  EXPECT_FALSE(tryWaitOnSemaphore(s));
  EXPECT_EQ(getSemaphoreValue(s), 0);
  releaseSemaphore(s, 3);
  EXPECT_EQ(getSemaphoreValue(s), 3);
  releaseSemaphore(s, 0);
  // A negative count is ignored like zero: it neither throws nor takes units away.
  releaseSemaphore(s, -4);
  EXPECT_EQ(getSemaphoreValue(s), 3);
}

TEST(Semaphore, OpenSharesTheCountAndSlashedNamesAlias) {
  NameGuard g(uniqueName());
  Semaphore created = createSemaphore(SemaphoreName(g.name()), 0);
  Semaphore opened = openSemaphore(SemaphoreName(g.name()));
  // The C library drops a leading slash when it looks up the name, so this handle reaches the same
  // count as the other two.
  Semaphore slashed = openSemaphore(SemaphoreName("/" + g.name()));
  EXPECT_EQ(slashed.semaphoreName().getSemaphoreName(), "/" + g.name()) << "the name is kept as given";
  releaseSemaphore(opened, 2);
  EXPECT_EQ(getSemaphoreValue(created), 2);
  EXPECT_TRUE(tryWaitOnSemaphore(slashed));
  EXPECT_EQ(getSemaphoreValue(created), 1);
}

TEST(Semaphore, DestroyRemovesTheNameOnly) {
  std::string name = uniqueName();
  Semaphore s = createSemaphore(SemaphoreName(name), 1);
  destroySemaphore(s);
  EXPECT_EQ(errnoOf([&] { (void)openSemaphore(SemaphoreName(name)); }), ENOENT);
  // The first destroy removed the name, so a second one reports ENOENT even though the handle
  // still works.
  EXPECT_EQ(errnoOf([&] { destroySemaphore(s); }), ENOENT);
  releaseSemaphore(s, 1);  // the handle is still open
  EXPECT_EQ(getSemaphoreValue(s), 2);
  EXPECT_TRUE(tryWaitOnSemaphore(s));
}

TEST(Semaphore, FreshNamesArePrefixSeparatorAndBase62) {
  std::string prefix = uniqueName("f");
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    Semaphore s = freshSemaphore(prefix, 1);
    // The guard ends with each round and frees the name, so the system would not refuse a repeat.
    // Only `seen` can notice one.
    NameGuard g(s.semaphoreName().getSemaphoreName());
    const std::string& n = g.name();
    ASSERT_EQ(n.compare(0, prefix.size() + 1, prefix + "_"), 0) << n;
    std::string suffix = n.substr(prefix.size() + 1);
    // An empty suffix would pass the digit check below, since it has no wrong character to find.
    ASSERT_FALSE(suffix.empty());
    EXPECT_EQ(suffix.find_first_not_of(base62Digits), std::string::npos) << n;
    EXPECT_EQ(getSemaphoreValue(s), 1);
    EXPECT_TRUE(seen.insert(n).second) << "the same name twice: " << n;
  }
}

TEST(Semaphore, FreshWithABadPrefixGivesTheSystemsError) {
  EXPECT_EQ(errnoOf([] { (void)freshSemaphore("bad/prefix", 0); }), EINVAL);
}

mode_t fileMode(const std::string& name) {
  struct stat st {};
  // On Linux the C library keeps a named semaphore as a file "sem.NAME" in /dev/shm. If that file
  // is missing, 07777 is returned, which equals neither mode expected below. The name must come
  // without a leading slash.
  if (::stat(("/dev/shm/sem." + name).c_str(), &st) != 0) return 07777;
  return st.st_mode & 07777;
}

TEST(Semaphore, ModeIsTheStandardFileModeUnderTheUmask) {
  // The umask belongs to the whole process, so it is changed just around the two creates and
  // restored before the checks. Mask 027 clears group write and everything for others, which
  // leaves the default mode at 0640. An explicit 0600 has none of those bits and stays as it is.
  mode_t old = ::umask(027);
  NameGuard standard(uniqueName()), own(uniqueName());
  (void)createSemaphore(SemaphoreName(standard.name()), 0);
  (void)createSemaphore(SemaphoreName(own.name()), 0, 0600);
  ::umask(old);
  EXPECT_EQ(fileMode(standard.name()), 0640u);
  EXPECT_EQ(fileMode(own.name()), 0600u);
}

}  // namespace
