/*
 * Checks the shipped language files against the program's windows. With English loaded, no window
 * may show Cyrillic. Switching from English to Bulgarian must give every window the same texts it
 * had before any language was loaded. Both files must hold the same keys. tTranslation stores each
 * key a window looked up and did not find, and every such key is then required to have a non-empty
 * value in the file.
 */
#include <gtest/gtest.h>

#include "i18n/LanguageFile.h"
#include "i18n/TranslatedWindows.h"
#include "i18n/Translation.h"
#include "i18n/VisibleTexts.h"
#include "support/TestApplication.h"

namespace {

const std::string kShippedFolder = SHIPPED_LANGUAGE_FOLDER;

QStringList TextsOf(const TWindowFactory& factory) {
  // A new world is made for each window, so every window is built from the same settings, clock
  // and disk.
  TWindowWorld world;
  const std::unique_ptr<QWidget> window = factory.Make(world);
  QStringList texts;
  // Each widget text is prefixed with where it sits, and each other text with "other=", so a
  // failing comparison names its place.
  for (const TVisibleText& text : VisibleTexts(*window)) texts << text.Where + QLatin1Char('=') + text.Text;
  if (factory.OtherTexts) {
    for (const QString& text : factory.OtherTexts(*window)) texts << QStringLiteral("other=") + text;
  }
  return texts;
}

tLangStrings ShippedFile(const std::string& fileName) {
  const auto lines = i18n::ReadLanguageFile(kShippedFolder + fileName);
  // A missing or unreadable file fails the test but still yields an empty store, so the checks
  // after it run against nothing instead of stopping.
  EXPECT_TRUE(lines.has_value()) << fileName;
  return tLangStrings(lines.value_or(std::vector<std::string>{}));
}

std::vector<std::string> Keys(const tLangStrings& strings) {
  std::vector<std::string> keys;
  // The key is the text before the first '=', and file order is kept, so two files compare equal
  // only with the same keys in the same order.
  for (const std::string& line : strings.Lines()) keys.push_back(line.substr(0, line.find('=')));
  return keys;
}

// Every text the windows met and did not find was stored: each such key is
// missing from the file.
void ExpectEveryKeyMetIsInTheFile(const tTranslation& translation, const std::string& fileName) {
  const tLangStrings file = ShippedFile(fileName);
  for (const std::string& key : Keys(translation.Strings())) {
    // LookUp gives "" for an absent key, so a key stored with an empty value counts as missing
    // too.
    EXPECT_NE(file.LookUp(key), "") << key << " is missing from " << fileName;
  }
}

class TranslatedWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }
};

}  // namespace

TEST_F(TranslatedWindowsTest, WithEnglishNoWindowShowsCyrillicAndEveryKeyIsInTheEnglishFile) {
  tTranslation translation({kShippedFolder});
  translation.SetLanguage("ENG");
  for (const TWindowFactory& factory : TranslatedWindows()) {
    for (const QString& text : TextsOf(factory)) {
      EXPECT_FALSE(HasCyrillic(text)) << factory.Name << ": " << text.toStdString();
    }
  }
  ExpectEveryKeyMetIsInTheFile(translation, "English.lng");
}

TEST_F(TranslatedWindowsTest, TheBulgarianFileHoldsTheBuiltInTextsOfEveryWindow) {
  std::vector<QStringList> builtIn;
  for (const TWindowFactory& factory : TranslatedWindows()) builtIn.push_back(TextsOf(factory));

  tTranslation translation({kShippedFolder});
  // Loading English first means the Bulgarian texts must come back from Bulgarian.lng, since the
  // windows are no longer left with their built-in texts.
  translation.SetLanguage("ENG");
  translation.SetLanguage("BLG");
  for (std::size_t i = 0; i < builtIn.size(); ++i) {
    const QStringList texts = TextsOf(TranslatedWindows()[i]);
    // The counts are compared first so that the indexing below stays within both lists.
    ASSERT_EQ(texts.size(), builtIn[i].size()) << TranslatedWindows()[i].Name;
    for (qsizetype k = 0; k < texts.size(); ++k) EXPECT_EQ(texts[k], builtIn[i][k]) << TranslatedWindows()[i].Name;
  }
  ExpectEveryKeyMetIsInTheFile(translation, "Bulgarian.lng");
}

TEST(LanguageFiles, BothShippedFilesHoldTheSameKeysAndEnglishHasNoCyrillic) {
  const tLangStrings english = ShippedFile("English.lng");
  const tLangStrings bulgarian = ShippedFile("Bulgarian.lng");
  EXPECT_EQ(Keys(english), Keys(bulgarian));
  for (const std::string& line : english.Lines()) {
    // Every line is checked, keys as well as values.
    EXPECT_FALSE(HasCyrillic(QString::fromStdString(line))) << line;
  }
}
