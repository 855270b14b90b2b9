#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "app/ArchiveList.h"
#include "app/InfoPanel.h"
#include "app/MainForm.h"
#include "i18n/LanguageFile.h"
#include "support/TestApplication.h"
#include "ui/translation/ClippedTexts.h"
#include "ui/translation/TranslatedWindows.h"
#include "ui/translation/Translation.h"
#include "ui/translation/VisibleTexts.h"

namespace {

const std::string kShippedFolder = SHIPPED_LANGUAGE_FOLDER;

QStringList TextsOf(const TWindowFactory& factory, QWidget& window) {
  QStringList texts;
  for (const TVisibleText& text : VisibleTexts(window)) texts << text.Where + QLatin1Char('=') + text.Text;
  if (factory.OtherTexts) {
    for (const QString& text : factory.OtherTexts(window)) texts << QStringLiteral("other=") + text;
  }
  return texts;
}

QStringList TextsOf(const TWindowFactory& factory) {
  TWindowWorld world;
  const std::unique_ptr<QWidget> window = factory.Make(world);
  return TextsOf(factory, *window);
}

// A text of the other language in a window of this one. The rows of lists
// are data (names, sizes, compression methods) in any language.
void ExpectOnlyLanguage(const std::string& code, const std::string& window, const QStringList& texts) {
  for (const QString& text : texts) {
    const QString where = text.section(QLatin1Char('='), 0, 0);
    const QString shown = text.section(QLatin1Char('='), 1);
    if (where.endsWith(QLatin1String(".row"))) continue;
    if (code == "ENG") {
      EXPECT_FALSE(HasCyrillic(shown)) << window << ": " << text.toStdString();
    } else {
      EXPECT_EQ(EnglishWords(shown), QStringList()) << window << ": " << text.toStdString();
    }
  }
}

tLangStrings ShippedFile(const std::string& fileName) {
  const auto lines = i18n::ReadLanguageFile(kShippedFolder + fileName);
  EXPECT_TRUE(lines.has_value()) << fileName;
  return tLangStrings(lines.value_or(std::vector<std::string>{}));
}

std::vector<std::string> Keys(const tLangStrings& strings) {
  std::vector<std::string> keys;
  for (const std::string& line : strings.Lines()) keys.push_back(line.substr(0, line.find('=')));
  return keys;
}

// Every text the windows met and did not find was stored: each such key is
// missing from the file.
void ExpectEveryKeyMetIsInTheFile(const tTranslation& translation, const std::string& fileName) {
  const tLangStrings file = ShippedFile(fileName);
  for (const std::string& key : Keys(translation.Strings())) {
    EXPECT_NE(file.LookUp(key), "") << key << " is missing from " << fileName;
  }
}

class TranslatedWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }
};

}  // namespace

TEST_F(TranslatedWindowsTest, EachWindowShowsOnlyItsLanguageAndEveryKeyIsInTheFile) {
  for (const auto& [code, fileName] : {std::pair{"ENG", "English.lng"}, std::pair{"BLG", "Bulgarian.lng"}}) {
    SCOPED_TRACE(code);
    tTranslation translation({kShippedFolder});
    translation.SetLanguage(code);
    for (const TWindowFactory& factory : TranslatedWindows()) ExpectOnlyLanguage(code, factory.Name, TextsOf(factory));
    ExpectEveryKeyMetIsInTheFile(translation, fileName);
  }
}

// The texts of a window that do not change from world to world: not the
// rows of its lists (archive times) nor the paths it shows.
QStringList FixedTextsOf(const TWindowFactory& factory) {
  QStringList texts;
  for (const QString& text : TextsOf(factory)) {
    if (!text.section(QLatin1Char('='), 0, 0).endsWith(QLatin1String(".row")) &&
        !text.section(QLatin1Char('='), 1).startsWith(QLatin1Char('/'))) {
      texts << text;
    }
  }
  return texts;
}

TEST_F(TranslatedWindowsTest, TheBulgarianFileHoldsTheBuiltInTextsOfEveryWindow) {
  std::vector<QStringList> builtIn;
  {
    // Without a language file: the built-in texts.
    testsupport::TempDir noFiles;
    tTranslation translation({noFiles.Path() + "none/"});
    translation.SetLanguage("BLG");
    for (const TWindowFactory& factory : TranslatedWindows()) builtIn.push_back(FixedTextsOf(factory));
  }
  tTranslation translation({kShippedFolder});
  translation.SetLanguage("ENG");
  translation.SetLanguage("BLG");
  for (std::size_t i = 0; i < builtIn.size(); ++i) {
    const QStringList texts = FixedTextsOf(TranslatedWindows()[i]);
    ASSERT_EQ(texts.size(), builtIn[i].size()) << TranslatedWindows()[i].Name;
    for (qsizetype k = 0; k < texts.size(); ++k) EXPECT_EQ(texts[k], builtIn[i][k]) << TranslatedWindows()[i].Name;
  }
}

// The windows that stay open across a change of language say everything in
// the new one, the status lines they filled before included.
TEST_F(TranslatedWindowsTest, OpenWindowsFollowAChangeOfLanguage) {
  for (const auto& [from, to] : {std::pair{"BLG", "ENG"}, std::pair{"ENG", "BLG"}}) {
    SCOPED_TRACE(to);
    tTranslation translation({kShippedFolder});
    translation.SetLanguage(from);
    for (const TWindowFactory& factory : TranslatedWindows()) {
      if (!factory.FollowsLanguageChange) continue;
      TWindowWorld world;
      const std::unique_ptr<QWidget> window = factory.Make(world);
      translation.SetLanguage(to);
      ExpectOnlyLanguage(to, factory.Name, TextsOf(factory, *window));
      translation.SetLanguage(from);
    }
  }
}

TEST_F(TranslatedWindowsTest, NoWindowCutsATextInEitherLanguage) {
  for (const char* code : {"BLG", "ENG"}) {
    SCOPED_TRACE(code);
    tTranslation translation({kShippedFolder});
    translation.SetLanguage(code);
    for (const TWindowFactory& factory : TranslatedWindows()) {
      TWindowWorld world;
      const std::unique_ptr<QWidget> window = factory.Make(world);
      window->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << factory.Name;
      EXPECT_EQ(ClippedTexts(*window), QStringList()) << factory.Name;
    }
  }
}

// At its first start the main window has its designed size: the info panel
// keeps its designed width and the list's columns fit without a scroll bar.
TEST_F(TranslatedWindowsTest, TheMainWindowFitsItsDesignedSizeInEitherLanguage) {
  for (const char* code : {"BLG", "ENG"}) {
    SCOPED_TRACE(code);
    tTranslation translation({kShippedFolder});
    translation.SetLanguage(code);
    TWindowWorld world;
    TMainForm form(world.Context);
    form.Commands().acShow->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.ListView1().topLevelItemCount(), 1);
    EXPECT_LE(form.InfoPanel().width(), TInfoPanel::kDockedWidth);
    EXPECT_FALSE(form.ListView1().horizontalScrollBar()->isVisible());
    EXPECT_EQ(ClippedTexts(form), QStringList());
  }
}

// A comment or a translated text that looks like markup is shown as it is.
TEST_F(TranslatedWindowsTest, EveryLabelShowsPlainText) {
  for (const TWindowFactory& factory : TranslatedWindows()) {
    TWindowWorld world;
    const std::unique_ptr<QWidget> window = factory.Make(world);
    for (const QLabel* label : window->findChildren<QLabel*>()) {
      // A box's own icon and Qt's internal labels show no text of ours.
      if (label->text().isEmpty() || label->objectName().startsWith(QLatin1String("qt_"))) continue;
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << factory.Name << ": " << label->objectName().toStdString() << " "
                                                    << label->text().toStdString();
    }
  }
}

TEST(LanguageFiles, BothShippedFilesHoldTheSameKeysAndEnglishHasNoCyrillic) {
  const tLangStrings english = ShippedFile("English.lng");
  const tLangStrings bulgarian = ShippedFile("Bulgarian.lng");
  EXPECT_EQ(Keys(english), Keys(bulgarian));
  for (const std::string& line : english.Lines()) {
    EXPECT_FALSE(HasCyrillic(QString::fromStdString(line))) << line;
  }
}
