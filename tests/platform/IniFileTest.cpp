/*
 * Tests TMyIniFile and ParseInteger. Reading matches section and key names without case, also for
 * Cyrillic, reads only the first of repeated sections, trims values, cuts long ones, and reads
 * integers in decimal or hexadecimal. Every write rewrites the file at once with CRLF lines and
 * owner-only permissions, keeping the order of the other lines. A Windows-1251 file is read as it
 * is and comes back as UTF-8 after a write.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <vector>

#include "platform/FileFacts.h"
#include "platform/IniFile.h"
#include "platform/IntegerText.h"
#include "support/ScopedUmask.h"
#include "support/TempDir.h"

using platform::TMyIniFile;
using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(IntegerText, ReadsDecimalAndHexadecimal) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"42", 42},          {" -7 ", -7},       {"+5", 5},           {"0x1F", 31},
      {"0XfF", 255},       {"0xFFFFFFFF", -1}, {"2147483647", 2147483647},
      {"2147483648", {}},  {"0x100000000", {}}, {"12abc", {}},      {"", {}},
      {"0x", {}},          {"+-3", {}},         {"1.5", {}},         {"abc", {}},
  };
  // Hexadecimal is read as 32 bits, so 0xFFFFFFFF gives -1, while decimal 2147483648 and
  // 0x100000000 overflow. Spaces around the number are allowed. Trailing characters, empty text, a
  // bare "0x", doubled signs and a fraction are refused.
  for (const auto& c : cases) EXPECT_EQ(platform::ParseInteger(c.text), c.value) << c.text;
}

TEST(IniFile, ReadsWithPrivateProfileRules) {
  testsupport::TempDir dir;
  WriteFile(dir / "a.ini",
            "; comment\r\n[Main]\r\n  Path = /home/u/архив/  \r\nCount=0x10\nBad=12abc\r\nFlag=2\r\n"
            "Off=0\r\n[архивиране]\r\nКлюч=стойност\r\n[Main]\r\nPath=second section is not read\r\n");
  const TMyIniFile ini(dir / "a.ini");
  // Names match without case, and the value loses the spaces around it.
  EXPECT_EQ(ini.ReadString("main", "PATH", "-"), "/home/u/архив/");
  EXPECT_EQ(ini.ReadString("АРХИВИРАНЕ", "ключ", "-"), "стойност");
  EXPECT_EQ(ini.ReadString("Main", "missing", "default"), "default");
  EXPECT_EQ(ini.ReadString("Missing", "Path", "default"), "default");
  // Count=0x10 reads as 16, while a value that is not wholly a number gives the default.
  EXPECT_EQ(ini.ReadInteger("Main", "Count", 5), 16);
  EXPECT_EQ(ini.ReadInteger("Main", "Bad", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Main", "Path", 5), 5);
  // A nonzero integer is true and 0 is false. A value that does not parse gives the default, here
  // true.
  EXPECT_TRUE(ini.ReadBool("Main", "Flag", false));
  EXPECT_FALSE(ini.ReadBool("Main", "Off", true));
  EXPECT_TRUE(ini.ReadBool("Main", "Bad", true));
  EXPECT_TRUE(ini.ValueExists("MAIN", "count"));
  // A comment line holds no key.
  EXPECT_FALSE(ini.ValueExists("Main", "comment"));
  // Keys come in file order, and only from the first Main section.
  EXPECT_EQ(ini.ReadSection("Main"), (std::vector<std::string>{"Path", "Count", "Bad", "Flag", "Off"}));

  const TMyIniFile missing(dir / "missing.ini");
  // A missing file reads as empty: every default comes back and every section is empty.
  EXPECT_EQ(missing.ReadInteger("Main", "Count", 9), 9);
  EXPECT_TRUE(missing.ReadSection("Main").empty());
}

TEST(IniFile, CutsLongValuesAtACharacterBoundary) {
  testsupport::TempDir dir;
  // 2046 ASCII bytes, then a two-byte letter that would straddle the limit.
  WriteFile(dir / "a.ini", "[S]\r\nlong=" + std::string(2046, 'x') + "жzz\r\nshort=" + std::string(2047, 'y') + "\r\n");
  const TMyIniFile ini(dir / "a.ini");
  // The cut falls at 2046 bytes so the two-byte letter is not split, while 2047 single-byte
  // characters all fit.
  EXPECT_EQ(ini.ReadString("S", "long", ""), std::string(2046, 'x'));
  EXPECT_EQ(ini.ReadString("S", "short", ""), std::string(2047, 'y'));
}

TEST(IniFile, AFileOthersCanReadIsTightenedWhenTheProgramWritesIt) {
  testsupport::TempDir dir;
  const std::string path = dir / "Nolt2.ini";
  WriteFile(path, "[Архивиране]\r\nПарола=enciphered\r\n");
  TMyIniFile ini(path);
  // Each write, also one that finds nothing to change.
  for (const auto& write : std::vector<std::function<bool()>>{
           [&] { return ini.DeleteKey("Архивиране", "not there"); },
           [&] { return ini.WriteString("Архивиране", "Парола", "enciphered"); }}) {
    // Each write starts from a file others can read, 0644, and must leave it at 0600.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(write());
    EXPECT_EQ(testsupport::PermissionsOf(path.c_str()), 0600u);
  }
  EXPECT_EQ(ini.ReadString("Архивиране", "Парола", ""), "enciphered");
}

TEST(IniFile, WritesAtOnceKeepingOrderAndOtherLines) {
  testsupport::TempDir dir;
  const std::string path = dir / "a.ini";
  TMyIniFile ini(path);
  ASSERT_TRUE(ini.WriteString("Първа", "Път", "/tmp/архиви/"));
  ASSERT_TRUE(ini.WriteInteger("Първа", "Брой", -3));
  ASSERT_TRUE(ini.WriteBool("Втора", "flag", true));
  // A new file is written at once, with CRLF lines and a blank line between sections.
  EXPECT_EQ(ReadFile(path), "[Първа]\r\nПът=/tmp/архиви/\r\nБрой=-3\r\n\r\n[Втора]\r\nflag=1\r\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A replaced key stays in place; a new one goes after the section's last
  // key, before the blank line.
  ASSERT_TRUE(ini.WriteString("първа", "пЪт", "/new/"));
  ASSERT_TRUE(ini.WriteBool("Първа", "added", false));
  // The replaced key now carries the spelling given in the latest write.
  EXPECT_EQ(ReadFile(path), "[Първа]\r\nпЪт=/new/\r\nБрой=-3\r\nadded=0\r\n\r\n[Втора]\r\nflag=1\r\n");

  ASSERT_TRUE(ini.DeleteKey("Първа", "брой"));
  ASSERT_TRUE(ini.EraseSection("Втора"));
  // Erasing a section that is not there still succeeds.
  ASSERT_TRUE(ini.EraseSection("never there"));
  EXPECT_EQ(ReadFile(path), "[Първа]\r\nпЪт=/new/\r\nadded=0\r\n\r\n");
  EXPECT_EQ(ini.ReadSectionValues("Първа"),
            (std::vector<TMyIniFile::Entry>{{"пЪт", "/new/"}, {"added", "0"}}));
}

TEST(IniFile, RefusesWhatALineCannotHold) {
  testsupport::TempDir dir;
  TMyIniFile ini(dir / "a.ini");
  // A line break in a value, "=" in a key, an empty key or "]" in a section name is refused before
  // any file is created. A folder that does not exist also makes the write fail.
  EXPECT_FALSE(ini.WriteString("S", "key", "two\nlines"));
  EXPECT_FALSE(ini.WriteString("S", "a=b", "v"));
  EXPECT_FALSE(ini.WriteString("S", "", "v"));
  EXPECT_FALSE(ini.WriteString("S]", "key", "v"));
  EXPECT_FALSE(platform::FileExists(dir / "a.ini"));
  EXPECT_FALSE(TMyIniFile(dir / "no/such/folder.ini").WriteString("S", "key", "v"));
}

TEST(IniFile, ReadsWindows1251AndRewritesItAsUtf8) {
  testsupport::TempDir dir;
  const std::string path = dir / "old.ini";
  // "[Архивиране]" / "Изчакване=90" / "Път=C:\Архиви\" in Windows-1251.
  WriteFile(path, "[\xC0\xF0\xF5\xE8\xE2\xE8\xF0\xE0\xED\xE5]\r\n\xC8\xE7\xF7\xE0\xEA\xE2\xE0\xED\xE5=90\r\n"
                  "\xCF\xFA\xF2=C:\\\xC0\xF0\xF5\xE8\xE2\xE8\\\r\n");
  TMyIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("Архивиране", "Изчакване", 0), 90);
  EXPECT_EQ(ini.ReadString("Архивиране", "Път", ""), "C:\\Архиви\\");
  // After a write the whole file is UTF-8, and the other key keeps its value.
  ASSERT_TRUE(ini.WriteInteger("Архивиране", "Изчакване", 60));
  EXPECT_EQ(ReadFile(path), "[Архивиране]\r\nИзчакване=60\r\nПът=C:\\Архиви\\\r\n");
}
