/*
 * Tests of the update rules that need no server: version comparison, reading META lines from an
 * update file, the exact release statement form, product keys and server display names, adding the
 * installed version to download scripts, when an automatic check is due, the stored update
 * settings with their compiled-in defaults and the refusal of a store others can change, plain
 * file names, and the kilobyte text. Settings tests read and write the real store under
 * XDG_CONFIG_HOME and erase the section before and after.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/FileFacts.h"
#include "platform/RegFile.h"
#include "runs/LocaleFormat.h"
#include "support/ScopedUmask.h"
#include "update/AutoCheck.h"
#include "update/Ed25519Signature.h"
#include "update/ReleaseStatement.h"
#include "update/UpdateAddresses.h"
#include "update/UpdateFolder.h"
#include "update/UpdateInfo.h"
#include "update/UpdateSettings.h"
#include "update/VersionCompare.h"

using namespace update;

TEST(VersionCompareTest, ComparesOverTheLongerVersion) {
  const struct {
    const char* installed;
    const char* newest;
    bool newer;
  } cases[] = {
      {"2.0.0.1", "2.0.0.2", true},    // same first three parts, larger fourth
      {"2.0.0.2", "2.0.0.2", false},   // equal
      {"2.0.0.3", "2.0.0.2", false},   // older on the server
      {"2.1.0", "2.1", false},         // a missing part is 0
      {"2.1", "2.1.0", false},
      {"2.0.1", "2.0.1.1", true},      // an extra part of the newest version counts
      {"2.0.1.1", "2.0.1", false},
      {"2.9", "2.10", true},           // parts are numbers, not text
      {"2.010", "2.9", false},
      {"2.99999999999999999998", "2.99999999999999999999", true},  // beyond 64 bits
      {"2.0.0", "2.0.x", false},       // a part that is no number is 0
      {"2.0.x", "2.0.1", true},
      {" 2.0.0 ", "2.0.1\t", true},    // blanks around the version
      {"2.0.0", "", false},
  };
  for (const auto& c : cases) {
    // IsNewerVersion is true only if the second version is strictly newer.
    EXPECT_EQ(IsNewerVersion(c.installed, c.newest), c.newer) << c.installed << " vs " << c.newest;
  }
}

TEST(UpdateInfoTest, ReadsTheMetaLines) {
  const TUpdateInfo info = ParseUpdateInfo(
      "<html>\r\n"
      "<META NAME=\"mxProduct\" CONTENT=\"Nolt 2\">\r\n"
      "<META NAME=\"mxVersion\" content=\"2.0.1\">\n"      // CONTENT= in any case
      "<META NAME=\"mxVersion\" Content=\"2.0.2\">\n"      // a later line wins
      "<META NAME=\"mxauthor\" CONTENT=\"lower-case tag\">\n"  // tags are exact
      "<meta name=\"mxAuthor\" CONTENT=\"not a field line\">\n"
      "<META NAME=\"mxFileSize\" CONTENT=\"1234\">\n"
      "<META NAME=\"mxUpdateTime\" CONTENT=\"\">\n"
      "<META NAME=\"mxEmail\" CONTENT=\"unclosed\n"         // never read past the line
      "<META NAME=\"mxDownload\n"
      "<META NAME\n"
      "<META NAME=\"mxLocalFileName\" CONTENT=\"\xd0\xa1\xd0\xb5\xd1\x82\xd1\x8a\xd0\xbf.sh\">");
  EXPECT_EQ(info.Field(kProductTag), "Nolt 2");
  EXPECT_EQ(info.Field(kVersionTag), "2.0.2");
  EXPECT_EQ(info.Field("mxauthor"), "lower-case tag");
  // The lower-case meta line is not read at all, so the author field stays absent.
  EXPECT_FALSE(info.Field(kAuthorTag));
  EXPECT_EQ(info.FileSize(), 1234);
  EXPECT_EQ(info.Field(kUpdateTimeTag), "");
  // A line whose quote does not close gives no field, even when the next line would close it.
  EXPECT_FALSE(info.Field("mxEmail"));
  EXPECT_FALSE(info.Field(kDownloadTag));
  EXPECT_EQ(info.Field(kLocalFileNameTag), "\xd0\xa1\xd0\xb5\xd1\x82\xd1\x8a\xd0\xbf.sh");
  EXPECT_TRUE(info.HasProductAndVersion());

  // A file from a Windows server in Windows-1251.
  EXPECT_EQ(ParseUpdateInfo("<META NAME=\"mxAuthor\" CONTENT=\"\xca\xee\xf0\xe2\xe0\xeb\xe5\xed\">").Text(kAuthorTag),
            "\xd0\x9a\xd0\xbe\xd1\x80\xd0\xb2\xd0\xb0\xd0\xbb\xd0\xb5\xd0\xbd");

  const TUpdateInfo versionless = ParseUpdateInfo("<META NAME=\"mxProduct\" CONTENT=\"Nolt 2\">");
  EXPECT_FALSE(versionless.HasProductAndVersion());
  // Refused in turn: empty, trailing letters, a sign, and a number too large to hold.
  for (const char* size : {"", "12a", "-5", "99999999999999999999"}) {
    TUpdateInfo sized;
    sized.Set(kFileSizeTag, size);
    EXPECT_FALSE(sized.FileSize()) << size;
  }
}

TEST(ReleaseStatementTest, OnlyTheExactFormIsAStatement) {
  // 64 lower-case hex digits, the length of a SHA-256 digest in hex.
  const std::string sha = std::string(64, 'a');
  const std::string good = "nolt2 release statement 1\nproduct=nolt2/webupdate.txt\nversion=2.10.0\n"
                           "file=Nolt2 Setup.run\nsize=1234\nsha256=" + sha + "\nparameters=--mode 'a b'\n";
  const auto release = ParseReleaseStatement(good);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->Product, "nolt2/webupdate.txt");
  EXPECT_EQ(release->Version, "2.10.0");
  EXPECT_EQ(release->FileName, "Nolt2 Setup.run");
  EXPECT_EQ(release->Size, 1234);
  EXPECT_EQ(release->Sha256, sha);
  EXPECT_EQ(release->RunParameters, "--mode 'a b'");

  // Replaces only the first place where from occurs; from must occur.
  const auto changed = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    return text.replace(text.find(from), from.size(), to);
  };
  // Empty parameters are still a statement.
  EXPECT_EQ(ParseReleaseStatement(changed("--mode 'a b'", ""))->RunParameters, "");
  const struct {
    const char* name;
    std::string text;
  } refused[] = {
      {"no final line feed", good.substr(0, good.size() - 1)},
      {"CR LF lines", changed("\nproduct", "\r\nproduct")},
      {"another form", changed("statement 1", "statement 2")},
      {"keys out of order", changed("version=2.10.0\nfile=Nolt2 Setup.run", "file=Nolt2 Setup.run\nversion=2.10.0")},
      {"a line more", good + "extra=1\n"},
      {"a line less", changed("parameters=--mode 'a b'\n", "")},
      {"no product", changed("product=nolt2/webupdate.txt", "product=")},
      {"a version that is not numbers", changed("2.10.0", "2.10-beta")},
      {"an empty version part", changed("2.10.0", "2..0")},
      {"a file name with a folder", changed("Nolt2 Setup.run", "../setup.run")},
      {"size 0", changed("size=1234", "size=0")},
      {"a size with a leading zero", changed("size=1234", "size=01234")},
      {"a size too large", changed("size=1234", "size=1234567890123456789")},
      {"an upper-case hash", changed(sha, std::string(64, 'A'))},
      {"a short hash", changed(sha, std::string(63, 'a'))},
      {"a control character", changed("'a b'", "'a\tb'")},
  };
  for (const auto& c : refused) EXPECT_FALSE(ParseReleaseStatement(c.text)) << c.name;
}

TEST(UpdateAddressesTest, ProductKeysAndServerNames) {
  // In these cases a title is lower-cased, loses its blank and gets "/webupdate.txt", while a key
  // that already has a slash stays as it is.
  EXPECT_EQ(ProductKeyFromTitle("Nolt 2"), "nolt2/webupdate.txt");
  EXPECT_EQ(ProductKeyFromTitle("nolt/beta.txt"), "nolt/beta.txt");

  // The scheme and path go, a port stays, and text with no scheme is kept whole.
  EXPECT_EQ(ServerDisplayName("http://www.corvalen.bg/updates/"), "www.corvalen.bg");
  EXPECT_EQ(ServerDisplayName("https://127.0.0.1:8080/s1/updates/"), "127.0.0.1:8080");
  EXPECT_EQ(ServerDisplayName("update.example"), "update.example");
}

TEST(UpdateAddressesTest, DownloadScriptLearnsTheInstalledVersion) {
  // "@@2.0@@@" in hexadecimal.
  const std::string inf = "inf=404032" "2E30404040&";
  const struct {
    const char* address;
    std::string expected;
  } cases[] = {
      {"http://s/f.php?id=7", "http://s/f.php?" + inf + "id=7"},
      {"http://s/f.php", "http://s/f.php?" + inf},
      {"http://s/f.php#top", "http://s/f.php?" + inf + "#top"},
      {"http://f.php.example/f.php?x", "http://f.php.example/f.php?" + inf + "x"},
      {"http://s/f.phpx?id=7", "http://s/f.phpx?id=7"},
      {"http://s/setup.sh", "http://s/setup.sh"},
      {"f.ph", "f.ph"},
  };
  // inf is put just after '?' only when the path ends in ".php"; a fragment stays after it, a host
  // that contains ".php" does not count, and other names come back unchanged.
  for (const auto& c : cases) EXPECT_EQ(WithInstalledVersion(c.address, "2.0"), c.expected) << c.address;
}

TEST(AutoCheckTest, DueRules) {
  // Days are counted as whole numbers; 45000 is just some day.
  const int today = 45000;
  const struct {
    int choice;
    int lastCheck;
    bool due;
  } cases[] = {
      {kNoAutoCheck, 0, false},          {kCheckWeekly, 0, true},           // first start with the defaults
      {kCheckWeekly, today - 6, false},  {kCheckWeekly, today - 7, true},
      {kCheckMonthly, today - 29, false}, {kCheckMonthly, today - 30, true},
      {kCheckDaily, today, false},       {kCheckDaily, today - 1, true},
      {kCheckDaily, today + 1, true},    {kCheckMonthly, today + 400, true},  // a clock that was wrong once
      {kCheckWeekly, INT32_MAX, true},   {kNoAutoCheck, today + 1, false},
      {7, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsCheckDue(c.choice, c.lastCheck, today), c.due) << c.choice << " " << c.lastCheck;
  }
  // DayNumber drops the fraction of a day: 45000.99 gives 45000.
  EXPECT_EQ(DayNumber(45000.99), 45000);
}

TEST(AutoCheckTest, StoredChoices) {
  platform::TMyRegFile store;
  store.EraseSection(kUpdateSection);
  // With nothing stored, checks are weekly and none has happened yet.
  EXPECT_EQ(ReadAutoCheck(store), kCheckWeekly);
  EXPECT_EQ(ReadLastCheck(store), 0);
  ASSERT_TRUE(WriteAutoCheck(store, kCheckDaily));
  ASSERT_TRUE(WriteLastCheck(store, 45123));
  EXPECT_EQ(ReadAutoCheck(store), kCheckDaily);
  EXPECT_EQ(ReadLastCheck(store), 45123);
  store.WriteInteger(kUpdateSection, "AutoCheck", 9);
  // A stored choice outside the known ones reads as weekly.
  EXPECT_EQ(ReadAutoCheck(store), kCheckWeekly);
}

TEST(UpdateSettingsTest, TheCompiledInDefaultsAreUsable) {
  platform::TMyRegFile store;
  store.EraseSection(kUpdateSection);
  const TUpdateSettings settings = ReadUpdateSettings(store);
  EXPECT_EQ(settings.Servers[0], "https://www.corvalen.bg/updates/");
  EXPECT_EQ(ServerDisplayName(settings.Servers[2]), "www.corvalen.eu");
  const auto key = DecodeBase64(settings.PublicKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 32u);

  store.WriteString(kUpdateSection, "Server2", "http://mirror.test/u/");
  // Each stored value overrides only its own entry, and the key is kept as written, even though it
  // decodes to far fewer than 32 bytes.
  store.WriteString(kUpdateSection, "PublicKey", "AAAA");
  const TUpdateSettings changed = ReadUpdateSettings(store);
  EXPECT_EQ(changed.Servers[0], "https://www.corvalen.bg/updates/");
  EXPECT_EQ(changed.Servers[1], "http://mirror.test/u/");
  EXPECT_EQ(changed.PublicKey, "AAAA");
  // Erased so that later tests see the defaults.
  store.EraseSection(kUpdateSection);
}

TEST(UpdateSettingsTest, AStoreOthersCanChangeIsNotUsed) {
  const std::string store = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Corvalen/Nolt2.conf";
  const std::string folder = platform::FolderPart(store);
  // Starts with no folder, so TMyRegFile makes both the folder and the file with its own modes.
  std::filesystem::remove_all(folder);
  {
    platform::TMyRegFile reg;
    ASSERT_TRUE(reg.WriteString("WebUpdateForm", "PublicKey", "the user's own key"));
  }
  const struct {
    const char* name;
    std::string path;
    mode_t mode;
    const char* problem;
  } cases[] = {
      {"folder open to its group", folder, 0770, "can be written by its group"},
      {"file open to everyone", store, 0606, "can be written by every user"},
  };
  for (const auto& c : cases) {
    // The mode is put back after each case, so the next one starts from a usable store.
    const mode_t before = testsupport::PermissionsOf(c.path.c_str());
    ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
    platform::TMyRegFile reg;
    // The update's key is the compiled-in one, not what anyone may have put there.
    EXPECT_EQ(ReadUpdateSettings(reg).PublicKey, DefaultUpdateSettings().PublicKey) << c.name;
    EXPECT_FALSE(reg.ValueExists("WebUpdateForm", "PublicKey")) << c.name;
    // Writes are refused too, not just reads.
    EXPECT_FALSE(reg.WriteString("", "Language", "ENG")) << c.name;
    std::string expected = c.path;
    while (expected.back() == '/') expected.pop_back();
    EXPECT_NE(reg.Refusal().find(expected + " " + c.problem), std::string::npos) << reg.Refusal();
    ASSERT_EQ(chmod(c.path.c_str(), before), 0);
  }
  // Once the modes are back, the store is used again, and the key written at the start is still
  // there, so refusing erased nothing.
  const platform::TMyRegFile mended;
  EXPECT_EQ(mended.Refusal(), "");
  EXPECT_EQ(mended.ReadString("WebUpdateForm", "PublicKey", ""), "the user's own key");
  std::filesystem::remove_all(folder);
}

TEST(UpdateFolderTest, OnlyPlainFileNamesAreKept) {
  // Names that only begin with ".." and names in non-ASCII UTF-8 are plain.
  for (const char* name : {"setup.sh", "Nolt2 Setup 2.1.run", "..setup", "\xd0\xa1\xd0\xb5\xd1\x82\xd1\x8a\xd0\xbf"}) {
    EXPECT_TRUE(IsPlainFileName(name)) << name;
  }
  const std::vector<std::string> refused = {"",          ".",         "..",          "../setup.sh",          "/tmp/setup.sh",
                                            "a/b",       "line\nbreak", "tab\t",        "\xff\xfe.sh (not UTF-8)",
                                            std::string(251, 'a')};
  for (const std::string& name : refused) {
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  }
}

TEST(KilobyteTextTest, OneDecimalAtLeastATenth) {
  const TFixedLocaleFormat locale;
  EXPECT_EQ(FormatKilobytes(locale, 0), "0.0");
  // A nonzero size is shown as at least 0.1, even for a single byte.
  EXPECT_EQ(FormatKilobytes(locale, 1), "0.1");
  EXPECT_EQ(FormatKilobytes(locale, 1536), "1.5");
  // 5 MiB is 5120 KB, with thousands grouped by the fixed locale.
  EXPECT_EQ(FormatKilobytes(locale, 5 * 1024 * 1024), "5 120.0");
}
