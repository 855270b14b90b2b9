/*
 * Tests BuildLanguageList, which turns the .lng files of the given folders into one TLanguage per
 * code, and the two functions that pick the language to start with. Each test writes its files
 * into temporary folders. The tests check the order of the list and which files are left out:
 * other extensions, binary, oversized or codeless files, entries that are not regular files, and
 * repeated codes. They also check that earlier folders win, and that with no file at all the
 * built-in Bulgarian language is written out or kept in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "i18n/LanguageList.h"
#include "i18n/SelectLang.h"
#include "support/TempDir.h"

namespace {

// Builds the two header lines with CRLF endings, the code and then the display name, and appends
// any further raw text unchanged.
std::string LanguageFile(const std::string& code, const std::string& name, const std::string& more = "") {
  return "LANGUAGE=" + code + "\r\nLANGUAGE_UI=" + name + "\r\n" + more;
}

std::vector<std::string> Codes(const std::vector<TLanguage>& languages) {
  std::vector<std::string> codes;
  for (const TLanguage& language : languages) codes.push_back(language.Code);
  return codes;
}

// A 2 x 1 Windows bitmap, one white and one red pixel, in Base64.
constexpr char kTwoPixelBitmap[] = "Qk0+AAAAAAAAADYAAAAoAAAAAgAAAAEAAAABABgAAAAAAAgAAAATCwAAEwsAAAAAAAAAAAAA////AAD/AAA=";

}  // namespace

TEST(LanguageList, ListsLanguagesInFileNameOrderWithTheirNamesAndPictures) {
  const testsupport::TempDir folder;
  testsupport::WriteFile(folder / "English.lng", LanguageFile("ENG", "A English", std::string("LANGUAGE_ICON=") + kTwoPixelBitmap));
  testsupport::WriteFile(folder / "bulgarian.LNG", LanguageFile("BLG", "Z Bulgarian (Български)", "LANGUAGE_ICON=not base64!"));
  testsupport::WriteFile(folder / "Deutsch.lng", LanguageFile("DEU", ""));
  // Its content is a valid language file, yet the .txt extension keeps it out of the list, while
  // bulgarian.LNG shows the extension is matched in any case.
  testsupport::WriteFile(folder / "notes.txt", LanguageFile("TXT", "not a language file"));

  const std::vector<TLanguage> languages = BuildLanguageList({folder.Path()});
  // The order ignores case: bulgarian.LNG comes before Deutsch.lng although 'D' precedes 'b' in
  // ASCII.
  ASSERT_EQ(Codes(languages), (std::vector<std::string>{"BLG", "DEU", "ENG"}));
  EXPECT_EQ(languages[0].DisplayName, "Z Bulgarian (Български)");
  EXPECT_EQ(languages[0].FileName(), "bulgarian.LNG");
  // The icon value is kept as written even when it is not Base64.
  EXPECT_EQ(languages[0].PictureText, "not base64!");
  EXPECT_EQ(languages[1].DisplayName, "Deutsch");  // no display name: the file's
  EXPECT_EQ(languages[2].PictureText, kTwoPixelBitmap);
  // A folder that already yields a BLG language gets no built-in Bulgarian.lng written into it.
  EXPECT_FALSE(std::filesystem::exists(folder / "Bulgarian.lng"));
}

TEST(LanguageList, DamagedFilesAndRepeatedCodesAreLeftOutWithoutStoppingTheList) {
  const testsupport::TempDir program;
  const testsupport::TempDir shipped;
  testsupport::WriteFile(program / "Mine.lng", LanguageFile("ENG", "My English"));
  testsupport::WriteFile(shipped / "English.lng", LanguageFile("ENG", "English"));
  // Codes are compared without case, so this eng file and English.lng both lose to Mine.lng from
  // the first folder.
  testsupport::WriteFile(shipped / "Another.lng", LanguageFile("eng", "Same code, other case"));
  // A NUL byte after the header makes the file count as damaged.
  testsupport::WriteFile(shipped / "Binary.lng", LanguageFile("BIN", "Binary") + std::string("\0\x01", 2));
  testsupport::WriteFile(shipped / "NoCode.lng", "LANGUAGE_UI=Nameless\r\n");
  // A header followed by 5 MiB of padding is left out for its size alone.
  testsupport::WriteFile(shipped / "Huge.lng", LanguageFile("BIG", "Huge") + std::string(5 * 1024 * 1024, 'x'));
  testsupport::WriteFile(shipped / "Windows.lng", "LANGUAGE=WIN\r\nLANGUAGE_UI=\xC1\xFA\xEB\xE3\xE0\xF0\xF1\xEA\xE8\r\n");
  // A folder, a FIFO and a dangling symlink all carry the .lng extension, yet none is a regular
  // file, so each must be passed over without stopping the list.
  std::filesystem::create_directory(shipped / "Folder.lng");
  ASSERT_EQ(mkfifo((shipped / "Pipe.lng").c_str(), 0600), 0);  // opening it would block the start
  std::filesystem::create_symlink(shipped / "gone", shipped / "Dangling.lng");

  // The folders are searched in the order given, so a code met in the program folder hides the
  // same code in the shipped one.
  const std::vector<TLanguage> languages = BuildLanguageList({program.Path(), shipped.Path()});
  ASSERT_EQ(Codes(languages), (std::vector<std::string>{"ENG", "WIN"}));
  EXPECT_EQ(languages[0].Path, program / "Mine.lng");  // the program folder comes first
  EXPECT_EQ(languages[1].DisplayName, "Български");  // a Windows-1251 file
}

TEST(LanguageList, WithoutAnyFileTheBuiltInLanguageGetsAFileOrAtLeastAnEntry) {
  const testsupport::TempDir folder;
  // The second folder does not exist, and listing it must neither fail nor create it.
  const std::vector<TLanguage> languages = BuildLanguageList({folder.Path(), folder / "missing/"});
  ASSERT_EQ(Codes(languages), std::vector<std::string>{"BLG"});
  EXPECT_EQ(languages[0].DisplayName, "Bulgarian (Български)");
  // When no file is found, the built-in language is written out with only its two header lines.
  EXPECT_EQ(testsupport::ReadFile(languages[0].Path),
            "LANGUAGE=BLG\r\nLANGUAGE_UI=Bulgarian (Български)\r\n");

  // An installed program folder cannot be written, and a damaged file of the
  // same name is the user's to mend: the language lives in memory.
  const testsupport::TempDir damaged;
  const std::string broken = "LANGUAGE_UI=Bulgarian\r\nForm3.Label1.Caption=Моят превод\r\n";
  testsupport::WriteFile(damaged / "Bulgarian.lng", broken);
  // These are three folders where no new file can go: /proc/, one whose Bulgarian.lng has no code,
  // and one that does not exist.
  for (const std::string& unwritable : {std::string("/proc/"), damaged.Path(), folder / "missing/"}) {
    const std::vector<TLanguage> inMemory = BuildLanguageList({unwritable});
    ASSERT_EQ(Codes(inMemory), std::vector<std::string>{"BLG"}) << unwritable;
    // An empty Path marks a language that exists only in memory.
    EXPECT_EQ(inMemory[0].Path, "") << unwritable;
  }
  // The damaged file is left byte for byte as the user wrote it.
  EXPECT_EQ(testsupport::ReadFile(damaged / "Bulgarian.lng"), broken);
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(SelectLang, TheStoredCodeWinsElseTheLocaleChoosesByFileNameElseBulgarian) {
  const std::vector<TLanguage> languages = {{"BLG", "/x/Bulgarian.lng", "Bulgarian", {}},
                                            {"ENG", "/x/English.lng", "English", {}}};
  const struct {
    std::optional<std::string> stored;
    const char* locale;
    const char* code;
  } cases[] = {
      {std::nullopt, "en_US.UTF-8", "ENG"},  {std::nullopt, "en_GB", "ENG"},
      {std::nullopt, "en", "ENG"},           {std::nullopt, "bg_BG.UTF-8", "BLG"},
      {std::nullopt, "de_DE.UTF-8@euro", "BLG"}, {std::nullopt, "C.UTF-8", "BLG"},
      {std::nullopt, "POSIX", "BLG"},        {std::nullopt, "", "BLG"},
      {std::string("BLG"), "en_US.UTF-8", "BLG"}, {std::string("XYZ"), "en_US.UTF-8", "XYZ"},
      {std::string(""), "en_US.UTF-8", "ENG"},
  };
  // A stored code is taken as it stands, even XYZ, which no file has. With no stored code or an
  // empty one, the locale decides: any "en" locale gives ENG from English.lng. Every other locale,
  // including C, POSIX and the empty one, gives BLG.
  for (const auto& c : cases) EXPECT_EQ(StartLanguageCode(c.stored, languages, c.locale), c.code) << c.locale;
}

TEST(SelectLang, TheMessagesLocaleFollowsTheOrderOfTheCLibrary) {
  const struct {
    const char* all;
    const char* messages;
    const char* lang;
    const char* locale;
  } cases[] = {{"de_DE", "en_GB", "bg_BG", "de_DE"}, {"", "en_GB", "bg_BG", "en_GB"}, {"", "", "bg_BG", "bg_BG"},
               {"", "", "", ""}};
  // The three variables are saved first so that the loop below can restore the environment the
  // test found.
  const char* const variables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved;
  for (const char* variable : variables) {
    const char* value = std::getenv(variable);
    saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const auto& c : cases) {
    // An empty value leaves the variable set but passes over it, so with LC_ALL="" the answer
    // comes from LC_MESSAGES, and with all three empty it is "".
    setenv("LC_ALL", c.all, 1);
    setenv("LC_MESSAGES", c.messages, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(UserMessagesLocale(), c.locale);
  }
  // Each variable is restored to its saved value, or unset if it was absent before the test.
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i]) {
      setenv(variables[i], saved[i]->c_str(), 1);
    } else {
      unsetenv(variables[i]);
    }
  }
}
