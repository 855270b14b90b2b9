/*
 * Checks that switching the interface language of a live main window retranslates its command
 * captions, tooltips, list header and count panel at once. Texts made later must also come out in
 * whichever language is current at that moment: the run's outcome, the archive's default comment,
 * the tray hint and the exit question. Every switch goes through one tTranslation object loaded
 * from the shipped language folder.
 */
#include <QAbstractButton>
#include <QMessageBox>
#include <QTreeWidget>

#include "app/ArchiveList.h"
#include "app/MainFormFixture.h"
#include "app/ModalAnswer.h"
#include "app/StatusPanels.h"
#include "app/TrayIcon.h"
#include "ui/translation/Translation.h"

namespace {

using MainFormLanguageTest = MainFormFixture;

// Answers the exit question with Cancel; its text and button captions.
QString ExitQuestion(TMainForm& form) {
  // Stays empty if the next dialog is not a QMessageBox, so the comparison fails instead of
  // passing on a question that never opened.
  QString shown;
  WhenDialogOpens([&shown](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (box == nullptr) return;
    // Joins the question and both captions with "|" so one comparison covers all three. Cancel is
    // clicked so the window keeps running for the rest of the test.
    shown = box->text() + "|" + box->button(QMessageBox::Ok)->text() + "|" + box->button(QMessageBox::Cancel)->text();
    box->button(QMessageBox::Cancel)->click();
  });
  // The callback has to be set before this line, because the question opens and is answered inside
  // the trigger call.
  form.Commands().acExit->trigger();
  return shown;
}

}  // namespace

TEST_F(MainFormLanguageTest, SwitchingChangesTheNextRunsMessagesTheTrayHintAndTheDialogs) {
  testsupport::WriteFile(source + "a.txt", "kept safe");
  tTranslation translation({SHIPPED_LANGUAGE_FOLDER});
  translation.SetLanguage("BLG");
  const auto form = MakeForm();
  const TStatusPanels& status = form->StatusPanels();
  EXPECT_EQ(form->Commands().acRun->text(), QStringLiteral("Нов архив"));
  // Zero because the archive folder is still empty before the first run.
  EXPECT_EQ(status.CountText(), QStringLiteral(" Файлове: 0"));

  translation.SetLanguage("ENG");
  EXPECT_EQ(form->Commands().acRun->text(), QStringLiteral("New archive"));
  EXPECT_EQ(form->Commands().acRun->toolTip(), QStringLiteral("Creates a new archive now"));
  EXPECT_EQ(form->ListView1().headerItem()->text(0), QStringLiteral("Archive"));
  EXPECT_EQ(status.CountText(), QStringLiteral(" Files: 0"));
  // Run while English is current, so the default comment stored in Data01.zip is the English one
  // that unzip -z prints below.
  form->Archiver().RunArchive(form->Archiver().ManualRunComment());
  EXPECT_EQ(status.StatusText(), QStringLiteral("Files added to the archive: 1"));
  EXPECT_NE(testsupport::RunCommand("unzip -z " + testsupport::ShellQuote(archive + "Data01.zip")).output.find(
                "Manual archive "),
            std::string::npos);
  // Recomputes the tray hint so it names the archive just made, in the current language.
  form->Archiver().RefreshSchedule(false);
  EXPECT_TRUE(form->Tray().Hint().startsWith(QStringLiteral("Last archive: "))) << form->Tray().Hint().toStdString();
  EXPECT_EQ(ExitQuestion(*form),
            QStringLiteral("Exit the program?\nWhile the program is closed, no archives will be made!|OK|Cancel"));

  // Switching back shows the switch works both ways and that later texts follow the newest choice,
  // not the first one.
  translation.SetLanguage("BLG");
  EXPECT_EQ(form->Commands().acRun->text(), QStringLiteral("Нов архив"));
  form->Archiver().RunArchive(form->Archiver().ManualRunComment());
  EXPECT_EQ(status.StatusText(), QStringLiteral("В архива са добавени 1 файла"));
  form->Archiver().RefreshSchedule(false);
  EXPECT_TRUE(form->Tray().Hint().startsWith(QStringLiteral("Последен архив: "))) << form->Tray().Hint().toStdString();
  EXPECT_EQ(ExitQuestion(*form),
            QStringLiteral("Изход от програмата?\nАко затворите програмата, няма да бъдат създавани архиви!|OK|Отказ"));
}
