/*
 * Tests how the translation reaches texts the program does not draw itself: standard box buttons
 * and titles, the area word, Qt's pickers and menus, and tool tips. It also tests how an unknown
 * code or a broken or missing file changes the current texts. Each test writes .lng files into a
 * TLanguageFolder and gets a tTranslation from it. The checks after a translation's scope show
 * that its changes end when it is destroyed.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/ModalAnswer.h"
#include "support/TestApplication.h"
#include "ui/translation/LanguageFolder.h"
#include "ui/translation/MessageBox.h"
#include "ui/translation/TranslateTexts.h"

namespace {

// Reads the captions that Qt gives the four standard buttons under the current translation, in the
// order Ok, Cancel, Yes, No.
QStringList ButtonTexts() {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Nolt 2"), QStringLiteral("?"),
                  QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  QStringList texts;
  for (const auto button : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No}) {
    texts << box.button(button)->text();
  }
  return texts;
}

class TranslationTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }

  // Each test gets a fresh folder for its language files.
  TLanguageFolder languages;
};

}  // namespace

TEST_F(TranslationTest, StandardBoxesShowTheButtonsOfTheLanguageAndItsAreaWord) {
  // Captured before any translation exists, to compare with the texts after the translation is
  // gone.
  const QStringList qtTexts = ButtonTexts();
  languages.Write("English.lng", {"LANGUAGE=ENG", "MsgDlg.OK=OK", "MsgDlg.Cancel=Cancel", "MsgDlg.Yes=&Yes",
                                  "MsgDlg.Warning=Warning", "Area=net"});
  languages.Write("Bulgarian.lng", {"LANGUAGE=BLG", "MsgDlg.Cancel=Отказ", "Area=bg"});
  {
    const auto translation = languages.Translation("BLG");
    // The built-in texts stand where the file has none.
    EXPECT_EQ(ButtonTexts(), (QStringList{"OK", "Отказ", "&Да", "&Не"}));
    translation->SetLanguage("ENG");
    // No keeps its Bulgarian text because English.lng has no MsgDlg.No: a key missing from the new
    // file leaves the previous language's text.
    EXPECT_EQ(ButtonTexts(), (QStringList{"OK", "Cancel", "&Yes", "&Не"}));
    EXPECT_EQ(translation->StandardText("MsgDlg.Warning"), "Warning");
    EXPECT_EQ(CurrentArea(), "net");

    QString shown;
    // The hook stands in for the user. It records the title and label, checks the plain text
    // format and presses Cancel, which ShowMessageBox must then return.
    WhenDialogOpens([&shown](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      shown = box->windowTitle() + "|" + box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(ShowMessageBox(nullptr, QMessageBox::Warning, QStringLiteral("<b>Exit?</b>"),
                             QMessageBox::Ok | QMessageBox::Cancel),
              QMessageBox::Cancel);
    // The title says the box's kind in the language; the system adds the program's name.
    EXPECT_EQ(shown, QStringLiteral("Warning|<b>Exit?</b>"));
  }
  // With the translation destroyed, Qt's own button texts come back and the area word is bg again.
  EXPECT_EQ(ButtonTexts(), qtTexts);
  EXPECT_EQ(CurrentArea(), "bg");
}

TEST_F(TranslationTest, AnUnknownCodeOrAFileGoneBadChangesOnlyTheCurrentCode) {
  languages.Write("English.lng", {"LANGUAGE=ENG", "MainForm.Greeting=Hello"});
  const auto translation = languages.Translation("ENG");
  // Counts LanguageChanged; each of the three SetLanguage calls below emits once, even when no
  // texts are loaded.
  QSignalSpy changes(translation.get(), &tTranslation::LanguageChanged);
  const auto greeting = [] {
    std::string text = "Здравей";
    // With a null owner the key is used as given; the text is replaced only when the key is found.
    TranslateVariable(nullptr, "MainForm.Greeting", text);
    return text;
  };
  ASSERT_EQ(greeting(), "Hello");

  // An unknown code changes CurrentCode but keeps the loaded texts.
  translation->SetLanguage("XYZ");
  EXPECT_EQ(translation->CurrentCode(), "XYZ");
  EXPECT_EQ(greeting(), "Hello");

  // The value carries an embedded NUL, 21 characters in all, and reloading ENG from this file
  // keeps Hello.
  languages.Write("English.lng", {"LANGUAGE=ENG", std::string("MainForm.Greeting=Hi\0", 21)});
  translation->SetLanguage("ENG");
  EXPECT_EQ(greeting(), "Hello");
  // With the file removed the code still becomes ENG, the texts stay, and the third change signal
  // fires.
  std::filesystem::remove(languages.Path("English.lng"));
  translation->SetLanguage("ENG");
  EXPECT_EQ(translation->CurrentCode(), "ENG");
  EXPECT_EQ(greeting(), "Hello");
  EXPECT_EQ(changes.count(), 3);
}

// File and folder pickers and the menus of text boxes are Qt's own: they
// follow the chosen language through Qt's translations.
TEST_F(TranslationTest, QtsOwnTextsFollowTheLanguage) {
  const auto hasCyrillic = [](const QStringList& texts) {
    return std::any_of(texts.begin(), texts.end(), [](const QString& text) {
      return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
    });
  };
  const auto qtTexts = [] {
    QFileDialog picker;
    // The non-native dialog is needed so that its labels exist as Qt widgets that can be read.
    picker.setOption(QFileDialog::DontUseNativeDialog);
    QStringList texts{picker.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(),
                      picker.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text()};
    QLineEdit box;
    // createStandardContextMenu hands the menu to the caller, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    for (const QAction* action : menu->actions()) texts << action->text();
    return texts;
  };
  languages.Write("English.lng", {"LANGUAGE=ENG"});
  languages.Write("Bulgarian.lng", {"LANGUAGE=BLG"});
  const auto translation = languages.Translation("BLG");
  // With BLG, Qt's own translations give Cyrillic labels even though the files hold nothing but
  // LANGUAGE.
  EXPECT_TRUE(hasCyrillic(qtTexts())) << qtTexts().join('|').toStdString();
  translation->SetLanguage("ENG");
  EXPECT_FALSE(hasCyrillic(qtTexts())) << qtTexts().join('|').toStdString();
}

// A hint that looks like markup, from a translation or a file name, shows as it is.
TEST_F(TranslationTest, ToolTipsShowPlainText) {
  const auto translation = languages.Translation("BLG");
  QWidget widget;
  widget.setToolTip(QStringLiteral("before <b> fix <h2>big</h2>"));
  widget.show();
  // Sending a ToolTip help event at (1,1) makes Qt show the tooltip without a mouse.
  QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), widget.mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(&widget, &help);
  ASSERT_TRUE(QToolTip::isVisible());
  // Turning the shown tooltip back from HTML gives the raw string only if its markup was escaped
  // rather than rendered.
  EXPECT_EQ(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), widget.toolTip());
  QToolTip::hideText();
}
