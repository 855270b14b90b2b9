/*
 * Tests ReadSecretFile, which takes a secret from the first line of a file. It refuses a file that
 * others could read or change, one that is too large, a symbolic link, a non-regular file and a
 * missing file. For each refusal, Problem names the path and the reason.
 */
#include "config/SecretFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempDir.h"

using testing::HasSubstr;
using testsupport::WriteFile;

namespace {

TEST(SecretFileTest, TheSecretIsTheFirstLineWithoutItsEnd) {
  const testsupport::TempDir dir;
  const struct {
    std::string content, secret;
  } cases[] = {
      {"pass phrase\n", "pass phrase"},
      {"pass phrase", "pass phrase"},
      {"pass phrase\r\nsecond line\n", "pass phrase"},
      {"first\nsecond\n", "first"},
      {" spaces kept \t\n", " spaces kept \t"},
      {"\nsecond\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const std::string path = dir / "secret";
    WriteFile(path, c.content);
    // Each file is made owner-only, because any wider mode would be refused.
    chmod(path.c_str(), 0600);
    const TSecretFile read = ReadSecretFile(path);
    ASSERT_TRUE(read.Secret.has_value()) << read.Problem;
    EXPECT_EQ(*read.Secret, c.secret);
  }
}

TEST(SecretFileTest, AFileOthersCouldReadOrLendIsRefusedAndNamed) {
  const testsupport::TempDir dir;
  const std::string own = dir / "own";
  WriteFile(own, "pw\n");
  chmod(own.c_str(), 0600);
  const std::string groupReadable = dir / "group";
  WriteFile(groupReadable, "pw\n");
  chmod(groupReadable.c_str(), 0640);
  const std::string large = dir / "large";
  // 5000 bytes is refused as too large for a password.
  WriteFile(large, std::string(5000, 'p'));
  chmod(large.c_str(), 0600);
  const std::string link = dir / "link";
  // The link points at a file that would pass on its own, yet the link is refused as unreadable.
  ASSERT_EQ(symlink(own.c_str(), link.c_str()), 0);
  const struct {
    std::string path, why;
  } cases[] = {
      {groupReadable, "may be read or changed by others; make it readable by its owner only (chmod 600)"},
      {large, "is too large for a password"},
      {link, "cannot be read"},
      {dir.Path(), "is not a regular file"},
      {dir / "missing", "cannot be read: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const TSecretFile read = ReadSecretFile(c.path);
    EXPECT_FALSE(read.Secret.has_value());
    // The message reads "the password file <path> <reason>"; for a missing file the system's error
    // text follows the reason.
    EXPECT_THAT(read.Problem, HasSubstr("the password file " + c.path + " " + c.why));
  }
}

}  // namespace
