/*
 * Checks the small helpers that turn a missing file or value into an Error, and the file
 * functions, which throw IoError when the system refuses.
 */
#include "quiven/utils.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "fake_tools.hpp"

namespace quiven {
namespace {

using testing_support::Scratch;

TEST(Expect, FileExistsAndJust) {
  Scratch s;
  M m(Env{});
  writeFile(s.root() + "/f", "");
  EXPECT_TRUE(expectFileExists(m, s.root() + "/f", "missing"));
  EXPECT_EQ(expectFileExists(m, s.root() + "/g", "missing").errors(), (Errors{{"missing", {}}}));
  // A directory does not count as an existing file.
  EXPECT_EQ(expectFileExists(m, s.root(), "a directory").errors(), (Errors{{"a directory", {}}}));
  EXPECT_EQ(expectJust(m, "none", std::optional<int>(3)), Result<int>(3));
  EXPECT_EQ(expectJust(m, "none", std::optional<int>()).errors(), (Errors{{"none", {}}}));
  EXPECT_TRUE(isSuccess(0));
  // Negative codes, which stand for death by a signal, are failures too.
  for (int code : {1, 2, 255, -9}) EXPECT_FALSE(isSuccess(code));
}

TEST(Files, WriteAppendCreateRead) {
  Scratch s;
  const std::string f = s.root() + "/file";
  writeFile(f, "ab");
  appendFile(f, "c\n");
  EXPECT_EQ(readFile(f), "abc\n");
  writeFile(f, "z");
  EXPECT_EQ(readFile(f), "z");
  // Creating a file that already exists empties it.
  createFile(f);
  EXPECT_EQ(readFile(f), "");
  // Appending creates a missing file.
  appendFile(s.root() + "/new", "n");
  EXPECT_EQ(readFile(s.root() + "/new"), "n");
  EXPECT_THROW(readFile(s.root() + "/absent"), IoError);
  // Missing parent directories are not created.
  EXPECT_THROW(writeFile(s.root() + "/no/dir/f", "x"), IoError);
}

}  // namespace
}  // namespace quiven
