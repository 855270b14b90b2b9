#include <gmock/gmock.h>

#include <QFileDialog>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>
#include <filesystem>

#include "app/ModalAnswer.h"
#include "support/MessageBoxAnswers.h"
#include "ui/viewer/OverwriteQuestion.h"
#include "ui/viewer/ViewerFixture.h"

using testing::HasSubstr;

namespace {

class ViewerRestoreTest : public ViewerFixture {
 protected:
  // A ZIP archive of three files, one of them damaged when asked.
  std::string Archive(bool damaged) {
    testsupport::WriteFile(folder / "src/docs/a.txt", "first file");
    testsupport::WriteFile(folder / "src/docs/b.txt", "BBBBBBBBBBBBBBBBBBBB");
    testsupport::WriteFile(folder / "src/c.txt", "third file");
    const std::string archive = folder / "Data01.zip";
    const auto made = testsupport::RunCommand("cd " + testsupport::ShellQuote(folder / "src") + " && zip -q0r " +
                                              testsupport::ShellQuote(archive) + " .");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    if (damaged) {
      std::string bytes = testsupport::ReadFile(archive);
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
  progress.starts.clear();
  TMessageBoxAnswers answers;
  form->TestArchive();
  ASSERT_EQ(answers.Texts.size(), 1);
  const std::string summary = answers.Texts.front().toStdString();
  EXPECT_THAT(summary, HasSubstr("Проверени файлове: 2 наред, 1 с грешки."));
  EXPECT_THAT(summary, HasSubstr("docs/b.txt: CRC error"));
  EXPECT_EQ(progress.starts, std::vector<bool>{false});
  EXPECT_FALSE(progress.running);
  EXPECT_FALSE(form->Working());
  EXPECT_TRUE(form->acTestArchive()->isEnabled());
}

TEST_F(ViewerRestoreTest, ExtractBringsBackTheSelectedEntriesAndAsksAboutAFileThatIsThere) {
  const auto form = MakeForm();
  ASSERT_TRUE(form->Load(Archive(false)).Viewable);
  const std::string destination = folder / "restored/";
  testsupport::WriteFile(destination + "docs/a.txt", "mine");
  SelectRows(*form, {"docs/a.txt", "c.txt"});
  PickFolder(destination);
  // The question comes after the folder dialog.
  WhenDialogOpens([](QWidget* dialog) {
    if (auto* question = qobject_cast<TOverwriteForm*>(dialog)) question->btnKeepBoth->click();
  }, 400);
  TMessageBoxAnswers answers;
  form->ExtractEntries();

  EXPECT_EQ(testsupport::ReadFile(destination + "docs/a.txt"), "mine");
  EXPECT_EQ(testsupport::ReadFile(destination + "docs/a (2).txt"), "first file");
  EXPECT_EQ(testsupport::ReadFile(destination + "c.txt"), "third file");
  EXPECT_FALSE(std::filesystem::exists(destination + "docs/b.txt"));
  ASSERT_EQ(answers.Texts.size(), 1);
  EXPECT_EQ(answers.Texts.front().toStdString(), "Възстановени файлове: 2, пропуснати: 0, с грешки: 0.");
}

}  // namespace
