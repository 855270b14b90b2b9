#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"
#include "support/ScopedUmask.h"
#include "support/TempDir.h"

using namespace platform;

TEST(TextCodec, DecodesUtf8AndFallsBackToWindows1251) {
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF" "Архив"), "Архив");
  EXPECT_EQ(DecodeText("\xC0\xF0\xF5\xE8\xE2"), "Архив");  // Windows-1251
  EXPECT_EQ(Cp866ToUtf8("\x80\xE0\xE5\xA8\xA2"), "Архив");
  EXPECT_EQ(DecodeText("plain"), "plain");
}

TEST(TextCodec, RejectsMalformedUtf8) {
  EXPECT_TRUE(IsValidUtf8("Нолт 😀"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));          // cut short
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

TEST(TextCodec, SplitsOnAnyLineEnd) {
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(SplitLines("").empty());
}

TEST(TextCodec, WritesCrLfAndReadsBack) {
  testsupport::TempDir dir;
  const std::string path = dir / "list.lst";
  // A list says what is packed and fetched: nobody else reads or changes it, whatever the umask.
  const testsupport::ScopedUmask open(0);
  ASSERT_TRUE(WriteTextLines(path, {"/home/u/документи/*.txt", ""}));
  EXPECT_EQ(testsupport::ReadFile(path), "/home/u/документи/*.txt\r\n\r\n");
  EXPECT_EQ(testsupport::PermissionsOf(path.c_str()), 0600u);
  EXPECT_EQ(*ReadTextLines(path), (std::vector<std::string>{"/home/u/документи/*.txt", ""}));
  EXPECT_FALSE(ReadTextLines(dir / "missing").has_value());
}

TEST(AtomicFile, ReplacesWholeFileWithTheGivenMode) {
  testsupport::TempDir dir;
  const std::string path = dir / "secret.ini";
  testsupport::WriteFile(path, "old content that is longer");
  ASSERT_TRUE(WriteFileAtomically(path, "new", kPrivateFileMode));
  EXPECT_EQ(testsupport::ReadFile(path), "new");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(WriteFileAtomically(dir / "missing/x.ini", "x", kPrivateFileMode));
}

TEST(TextCodec, CutsOnlyBetweenCharacters) {
  EXPECT_EQ(CutAtCharacter("Архив", 3), "А");  // the second letter would be cut in two
  EXPECT_EQ(CutAtCharacter("Архив", 4), "Ар");
  EXPECT_EQ(CutAtCharacter("abc", 10), "abc");
  EXPECT_EQ(CutAtCharacter("Я", 1), "");
}

TEST(TextCodec, DecodesCodePointsAndKeepsStrayBytes) {
  EXPECT_EQ(DecodeUtf8("aЖ€😀"), (std::u32string{U'a', U'Ж', U'€', U'😀'}));
  // A lone continuation byte, a lead cut short, and a lead whose sequence breaks off.
  const std::string stray = "\x80" "a\xD0" "b\xE2\x82" "c\xE2";
  EXPECT_EQ(DecodeUtf8(stray), (std::u32string{0x110080, U'a', 0x1100D0, U'b', 0x1100E2, 0x110082, U'c', 0x1100E2}));
  EXPECT_EQ(EncodeUtf8(DecodeUtf8(stray)), stray);
  EXPECT_EQ(EncodeUtf8(DecodeUtf8("Нолт 😀")), "Нолт 😀");
  // Sequences that are not well-formed are stray bytes too, so they come back
  // as they were (a value past U+10FFFF once came back as a zero byte).
  for (const std::string malformed : {"\xF4\x90\x80\x80", "\xC0\xAF", "\xED\xA0\x80"}) {
    EXPECT_EQ(DecodeUtf8(malformed).size(), malformed.size());
    EXPECT_EQ(EncodeUtf8(DecodeUtf8(malformed)), malformed);
  }
}

TEST(TextCodec, ArchiveNamesThatAreNotUtf8ReadAsCp866) {
  EXPECT_EQ(ArchiveNameToUtf8("Архив/a.txt"), "Архив/a.txt");
  EXPECT_EQ(ArchiveNameToUtf8("\x80\xE0\xE5\xA8\xA2.txt"), "Архив.txt");
}
