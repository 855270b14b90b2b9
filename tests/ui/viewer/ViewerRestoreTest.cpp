/*
 * Tests the viewer's Test and Extract commands on a ZIP archive made by the zip tool, and the
 * password boxes for an archive whose names are enciphered. One stored entry is corrupted on
 * request to cause a CRC error. Folder choice, the overwrite question and password boxes are
 * answered by handlers queued before the command that opens them. Results are read from the
 * message box texts collected by TMessageBoxAnswers, the recorded progress and the extracted
 * files.
 */
#include <gmock/gmock.h>

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>
#include <filesystem>

#include "app/ModalAnswer.h"
#include "engines/sevenzip/SevenZip.h"
#include "support/MessageBoxAnswers.h"
#include "ui/viewer/OverwriteQuestion.h"
#include "ui/viewer/ViewerFixture.h"

using testing::HasSubstr;

namespace {

// Builds the test archive and picks folders and rows the way a user would before a command runs.
class ViewerRestoreTest : public ViewerFixture {
 protected:
  // A ZIP archive of three files, one of them damaged when asked.
  std::string Archive(bool damaged) {
    testsupport::WriteFile(folder / "src/docs/a.txt", "first file");
    testsupport::WriteFile(folder / "src/docs/b.txt", "BBBBBBBBBBBBBBBBBBBB");
    testsupport::WriteFile(folder / "src/c.txt", "third file");
    const std::string archive = folder / "Data01.zip";
    // -0 stores the files without compression, so b.txt's bytes appear verbatim in the archive.
    // Archiving "." from src gives the paths docs/a.txt, docs/b.txt and c.txt.
    const auto made = testsupport::RunCommand("cd " + testsupport::ShellQuote(folder / "src") + " && zip -q0r " +
                                              testsupport::ShellQuote(archive) + " .");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    if (damaged) {
      std::string bytes = testsupport::ReadFile(archive);
      // Changing one byte in b.txt's stored data leaves the archive readable but makes that
      // entry's CRC fail; the other two entries stay intact.
      bytes[bytes.find("BBBBBBBBBB") + 3] = 'X';
      testsupport::WriteFile(archive, bytes);
    }
    return archive;
  }

  // Picks the folder in the folder dialog that opens next.
  static void PickFolder(const std::string& path) {
    WhenDialogOpens([path](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      if (files == nullptr) return;
      files->setDirectory(QString::fromStdString(path));
      static_cast<QDialog*>(files)->accept();
    });
  }

  // Rows whose name is not listed are skipped; the Rows flag selects the whole row of each match.
  static void SelectRows(TForm4& form, const std::vector<std::string>& names) {
    for (int row = 0; row < form.Entries().rowCount(); ++row) {
      if (std::find(names.begin(), names.end(), form.Entries().Row(row).Name.toStdString()) == names.end()) continue;
      form.ListView1()->selectionModel()->select(form.Entries().index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
};

TEST_F(ViewerRestoreTest, TestArchiveSumsUpOnTheMainBarAndNamesTheDamagedEntry) {
  const auto form = MakeForm();
  ASSERT_TRUE(form->Load(Archive(true)).Viewable);
  // Load also reports on the bar, so its starts are dropped; the test must then add exactly one
  // non-marquee start.
  progress.starts.clear();
  TMessageBoxAnswers answers;
  form->TestArchive();
  ASSERT_EQ(answers.Texts.size(), 1);
  const std::string summary = answers.Texts.front().toStdString();
  EXPECT_THAT(summary, HasSubstr("Проверени файлове: 2 наред, 1 с грешки."));
  EXPECT_THAT(summary, HasSubstr("docs/b.txt: CRC error"));
  EXPECT_EQ(progress.starts, std::vector<bool>{false});
  EXPECT_FALSE(progress.running);
  // After the run the form is no longer working and the command can be used again.
  EXPECT_FALSE(form->Working());
  EXPECT_TRUE(form->acTestArchive()->isEnabled());
}

TEST_F(ViewerRestoreTest, ExtractBringsBackTheSelectedEntriesAndAsksAboutAFileThatIsThere) {
  const auto form = MakeForm();
  ASSERT_TRUE(form->Load(Archive(false)).Viewable);
  const std::string destination = folder / "restored/";
  // An existing docs/a.txt with other content makes the extraction ask about it.
  testsupport::WriteFile(destination + "docs/a.txt", "mine");
  SelectRows(*form, {"docs/a.txt", "c.txt"});
  PickFolder(destination);
  // The question comes after the folder dialog.
  WhenDialogOpens([](QWidget* dialog) {
    // Keep both leaves "mine" in place and writes the archived file as "a (2).txt".
    if (auto* question = qobject_cast<TOverwriteForm*>(dialog)) question->btnKeepBoth->click();
  }, 400);
  TMessageBoxAnswers answers;
  form->ExtractEntries();

  EXPECT_EQ(testsupport::ReadFile(destination + "docs/a.txt"), "mine");
  EXPECT_EQ(testsupport::ReadFile(destination + "docs/a (2).txt"), "first file");
  EXPECT_EQ(testsupport::ReadFile(destination + "c.txt"), "third file");
  // b.txt was not selected, so it is not extracted.
  EXPECT_FALSE(std::filesystem::exists(destination + "docs/b.txt"));
  ASSERT_EQ(answers.Texts.size(), 1);
  EXPECT_EQ(answers.Texts.front().toStdString(), "Възстановени файлове: 2, пропуснати: 0, с грешки: 0.");
}

}  // namespace

namespace {

// Answers the password boxes that open, one password each in order,
// keeping what each asked.
void AnswerPasswordBoxes(QStringList passwords, QStringList& asked) {
  // An empty list ends the chain, so no handler is left waiting for a box.
  if (passwords.isEmpty()) return;
  WhenDialogOpens([passwords, &asked](QWidget* dialog) {
    auto* box = qobject_cast<QInputDialog*>(dialog);
    // Any other dialog, a box already answered, or one not yet visible re-queues the same list, so
    // no password is spent on it.
    if (box == nullptr || !box->isVisible() || box->property("answered").toBool()) {
      AnswerPasswordBoxes(passwords, asked);  // the box before is still closing
      return;
    }
    // Marks the box so that a second call for the same closing box does not answer it twice.
    box->setProperty("answered", true);
    asked << box->labelText();
    EXPECT_EQ(box->textEchoMode(), QLineEdit::Password);
    box->setTextValue(passwords.front());
    box->accept();
    // Queues the remaining passwords for the boxes still to come.
    AnswerPasswordBoxes(passwords.mid(1), asked);
  });
}

// Enciphered names are listed once the box gets the right password, asked
// again after a wrong one; the test then needs no second asking.
TEST_F(ViewerRestoreTest, AnEncryptedArchiveAsksForItsPasswordInABox) {
  testsupport::WriteFile(folder / "src/a.txt", "first file");
  testsupport::WriteFile(folder / "src/b.txt", "second file");
  // The engine enciphers the names too, so even listing the archive needs the password. Add
  // returns 0 on success.
  TSevenZip engine;
  engine.SZFileName = folder / "Data01.7z";
  engine.Files = {folder / "src/a.txt", folder / "src/b.txt"};
  engine.Password = "right";
  engine.AddOptions = AddEncryptFilename;
  ASSERT_EQ(engine.Add(), 0);

  const auto form = MakeForm();
  QStringList asked;
  AnswerPasswordBoxes({QStringLiteral("wrong"), QStringLiteral("right")}, asked);
  // Load asks once and gets "wrong", then asks again and gets "right".
  ASSERT_TRUE(form->Load(folder / "Data01.7z").Viewable);
  ASSERT_EQ(asked.size(), 2);
  EXPECT_TRUE(asked[0].contains(QStringLiteral("шифрован"))) << asked[0].toStdString();
  EXPECT_TRUE(asked[1].contains(QStringLiteral("не подхожда"))) << asked[1].toStdString();
  EXPECT_EQ(form->Entries().rowCount(), 2);

  TMessageBoxAnswers answers;
  form->TestArchive();
  ASSERT_EQ(answers.Texts.size(), 1);
  EXPECT_THAT(answers.Texts.front().toStdString(), HasSubstr("Проверени файлове: 2 наред, 0 с грешки."));
  // Testing reuses the password given at load time, so no new box is asked.
  EXPECT_EQ(asked.size(), 2);
}

}  // namespace
