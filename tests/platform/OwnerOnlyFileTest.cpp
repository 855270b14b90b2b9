/*
 * Tests platform::OpenOwnerOnlyFile, which opens a path with the given flags and returns a
 * descriptor, or -1 with errno set. The parameterised test runs each OpenCase: it may first create
 * the file at 0644, then sets the umask, opens, writes "new", and checks close-on-exec, the final
 * permission bits and the content. Further tests check that an existing file is refused under
 * O_EXCL, that a missing folder gives ENOENT, that a symbolic or hard link under the name is
 * refused, and that a FIFO keeps its mode.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/OwnerOnlyFile.h"
#include "support/ScopedUmask.h"
#include "support/TempDir.h"

namespace {

// One row of the parameter table. expectedMode is compared with the permission bits after close,
// and expectedContent with the whole file.
struct OpenCase {
  const char* what;
  mode_t umask;
  bool existsBefore;  // as "old" with mode 0644
  int flags;
  mode_t expectedMode;
  const char* expectedContent;
};
// gtest prints parameters through this, so a failing case shows its name instead of raw bytes.
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.what; }

class OwnerOnlyFileTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OwnerOnlyFileTest, NewAndTruncatedFilesAreTheOwnersAloneAndAppendKeepsTheMode) {
  const OpenCase& c = GetParam();
  testsupport::TempDir dir;
  const std::string path = dir / "file";
  if (c.existsBefore) {
    testsupport::WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  }
  // The umask is set after the old file is made, so only the open under test sees it.
  const testsupport::ScopedUmask mask(c.umask);
  const int fd = platform::OpenOwnerOnlyFile(path, c.flags);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_EQ(::write(fd, "new", 3), 3);
  // The descriptor must come back with close-on-exec set.
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  ::close(fd);
  EXPECT_EQ(testsupport::PermissionsOf(path.c_str()), c.expectedMode);
  EXPECT_EQ(testsupport::ReadFile(path), c.expectedContent);
}

// None of the flags has O_CREAT, yet every "New" case expects the file made at 0600. The 0277 case
// shows that even a umask that removes the owner's write bit still gives 0600. An existing 0644
// file becomes 0600 when truncated, but keeps 0644 when appended to, and the write lands after
// "old".
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnerOnlyFileTest,
    testing::Values(OpenCase{"NewUnderUsualUmask", 022, false, O_WRONLY | O_TRUNC, 0600, "new"},
                    OpenCase{"NewUnderUmaskThatTakesOwnerBits", 0277, false, O_RDWR, 0600, "new"},
                    OpenCase{"NewExclusive", 0, false, O_WRONLY | O_EXCL, 0600, "new"},
                    OpenCase{"NewForAppending", 022, false, O_WRONLY | O_APPEND, 0600, "new"},
                    OpenCase{"ExistingTruncatedHoldsNewContent", 022, true, O_WRONLY | O_TRUNC, 0600, "new"},
                    OpenCase{"ExistingAppendedKeepsItsMode", 022, true, O_WRONLY | O_APPEND, 0644, "oldnew"}),
    [](const testing::TestParamInfo<OpenCase>& param) { return param.param.what; });

TEST(OwnerOnlyFile, ExclusiveCreationRefusesAnExistingFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "taken", "keep");
  // The existing file's content stays "keep", so a refused exclusive open writes nothing.
  EXPECT_EQ(platform::OpenOwnerOnlyFile(dir / "taken", O_WRONLY | O_EXCL), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(testsupport::ReadFile(dir / "taken"), "keep");
  // A missing parent folder is not created: the call fails with ENOENT.
  EXPECT_EQ(platform::OpenOwnerOnlyFile(dir / "missing/file", O_WRONLY), -1);
  EXPECT_EQ(errno, ENOENT);
}

// A link planted under the name of a file about to be written is refused,
// and what it leads to stays as it was.
TEST(OwnerOnlyFile, ALinkUnderTheNameIsRefusedNeverWrittenThrough) {
  // Expected errno per case: ELOOP for a symbolic link, unless O_EXCL is given, where the taken
  // name gives EEXIST; EMLINK for a second hard link.
  const struct {
    const char* what;
    bool symbolic;
    int flags;
    int error;
  } cases[] = {
      {"symbolic, truncated", true, O_WRONLY | O_TRUNC, ELOOP},
      {"symbolic, appended", true, O_WRONLY | O_APPEND, ELOOP},
      {"symbolic, exclusive", true, O_WRONLY | O_EXCL, EEXIST},
      {"hard, truncated", false, O_WRONLY | O_TRUNC, EMLINK},
      {"hard, appended", false, O_RDWR | O_APPEND, EMLINK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string target = dir / "target";
    testsupport::WriteFile(target, "precious");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    const std::string name = dir / "Data02.log";
    // A fresh folder per case holds a 0644 target and a link to it under the name. The later
    // checks on the target's content and mode show that neither truncation nor a mode change
    // reached it.
    ASSERT_EQ(c.symbolic ? ::symlink(target.c_str(), name.c_str()) : ::link(target.c_str(), name.c_str()), 0);
    EXPECT_EQ(platform::OpenOwnerOnlyFile(name, c.flags), -1);
    EXPECT_EQ(errno, c.error) << std::strerror(errno);
    EXPECT_EQ(testsupport::ReadFile(target), "precious");
    EXPECT_EQ(testsupport::PermissionsOf(target.c_str()), 0644u);
  }
}

TEST(OwnerOnlyFile, AFileThatIsNotRegularKeepsItsMode) {
  testsupport::TempDir dir;
  const testsupport::ScopedUmask noMask(0);
  // With a zero umask the FIFO is made at exactly 0644. The open succeeds and the mode stays, so
  // the 0600 rule is not applied to a file that is not regular.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  const int fd = platform::OpenOwnerOnlyFile(dir / "pipe", O_RDWR | O_TRUNC);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(testsupport::PermissionsOf((dir / "pipe").c_str()), 0644);
}

}  // namespace
