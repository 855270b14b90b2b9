/*
 * Tests the settings dialog through its named controls. The fixture builds the form from the
 * test's records on the first Find or Form call, so records must be set before that call, and
 * ResetForm makes the next call build the form again. Buttons are pressed through ClickAnswering,
 * which answers every message box and returns their texts, so an empty list means the press passed
 * all its checks. The tests cover filling the boxes, enabling by archiver, volume sizes, refused
 * input, small screens, the archive folder, list editing and the file picker.
 */
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "app/ModalAnswer.h"
#include "platform/UserFolders.h"
#include "ui/settings/SettingsFormFixture.h"

namespace {

using SettingsFormTest = SettingsFormFixture;

// Finds a radio button by its caption, not by its object name. It throws when none matches, so a
// renamed item fails the test with a clear message instead of a null dereference.
QRadioButton& ArchiverItem(QGroupBox& group, const QString& caption) {
  for (QRadioButton* item : group.findChildren<QRadioButton*>()) {
    if (item->text() == caption) return *item;
  }
  throw std::runtime_error("no archiver item " + caption.toStdString());
}

TEST_F(SettingsFormTest, FillsEveryBoxFromTheRecords) {
  // Every record is set before the first Find, because that call builds the form.
  settings.ArchiverType = kArchiverSevenZip;
  settings.CompressionLevel = 7;
  settings.Priority = 0;
  settings.SolidArchive = false;
  settings.BlockType = 0;
  settings.BlockSize = 100 * 1024;
  settings.RemotePassword = "S3cret!pw";
  sources = {"/home/u/docs/*/*.txt"};
  remote = {"/srv/data/*"};
  input.StartsWithSession = true;
  EXPECT_EQ(Find<QLineEdit>("Edit2").text().toStdString(), folder.Path());
  EXPECT_TRUE(ArchiverItem(Find<QGroupBox>("rgArchivator"), "7-Zip / LZMA").isChecked());
  EXPECT_EQ(Find<QLabel>("Label8").text(), "7 - Висока");
  EXPECT_EQ(Find<QLabel>("Label10").text(), "Нисък");
  EXPECT_TRUE(Find<QCheckBox>("CheckBox1").isChecked());
  // BlockSize is kept in bytes and the box shows kilobytes: 100*1024 bytes appear as 100.
  EXPECT_EQ(Find<QLineEdit>("eSize").text(), "100");
  EXPECT_EQ(Find<QListWidget>("ListBox1").item(0)->text(), "/home/u/docs/*/*.txt");
  EXPECT_EQ(Find<QListWidget>("lst1").item(0)->text(), "/srv/data/*");
  EXPECT_EQ(Find<QLineEdit>("edtTimeOut").text(), "30000");
  // The password is never shown in the clear.
  EXPECT_EQ(Find<QLineEdit>("edtPassword").echoMode(), QLineEdit::Password);
  EXPECT_EQ(Find<QAbstractButton>("btnConect").text(), "Свързвам");
  // Browse makes the connection itself.
  EXPECT_TRUE(Find<QAbstractButton>("btn5").isEnabled());
  // Moving the slider re-words the label at once, before any OK.
  Find<QSlider>("TrackBar2").setValue(3);
  EXPECT_EQ(Find<QLabel>("Label10").text(), "Пълен");
}

TEST_F(SettingsFormTest, SevenZipDisablesTheNoCompressMasksAndTheVolumes) {
  QGroupBox& archiver = Find<QGroupBox>("rgArchivator");
  ArchiverItem(archiver, "7-Zip / LZMA").click();
  EXPECT_FALSE(Find<QLineEdit>("LabeledEdit5").isEnabled());
  EXPECT_FALSE(Find<QGroupBox>("GroupBox4").isEnabled());
  ArchiverItem(archiver, "ZIP").click();
  EXPECT_TRUE(Find<QLineEdit>("LabeledEdit5").isEnabled());
  EXPECT_TRUE(Find<QGroupBox>("GroupBox4").isEnabled());
}

TEST_F(SettingsFormTest, VolumeSizesComeFromThePresetOrTheDigitsOfTheBox) {
  struct Case {
    int Preset;
    const char* Typed;  // into eSize
    std::int32_t BlockSize;
  };
  // Presets 1 to 4 give fixed byte sizes and disable the box. Preset 0 keeps only the digits
  // typed: "1a2b3c4" gives 1234 KB, stored as 1234*1024 bytes. 2097151 KB is the largest accepted
  // size, and 2097151*1024 = 2147482624 still fits a signed 32-bit value.
  for (const Case& example : {Case{4, "", 732954624}, Case{3, "", 680525824}, Case{2, "", 100431872},
                              Case{1, "", 1457600},
                              Case{0, "1a2b3c4", 1234 * 1024}, Case{0, "2097151", 2097151 * 1024}}) {
    SCOPED_TRACE(example.Preset);
    ResetForm();
    Click("cbSolidArchive");
    QComboBox& presets = Find<QComboBox>("comboBlockSize");
    presets.setCurrentIndex(example.Preset);
    // setCurrentIndex does not emit activated, the user-choice signal the form reacts to, so the
    // signal is emitted by hand.
    emit presets.activated(example.Preset);
    QLineEdit& size = Find<QLineEdit>("eSize");
    EXPECT_EQ(size.isEnabled(), example.Preset == 0);
    QTest::keyClicks(&size, QString::fromLatin1(example.Typed));
    // An empty list of message texts means OK passed every check.
    ASSERT_TRUE(ClickAnswering("btnOK").isEmpty());
    ASSERT_TRUE(Accepted());
    EXPECT_EQ(Form().Choice().Settings.BlockSize, example.BlockSize);
    EXPECT_EQ(Form().Choice().Settings.BlockType, example.Preset);
    EXPECT_FALSE(Form().Choice().Settings.SolidArchive);
  }
}

TEST_F(SettingsFormTest, ABadBoxKeepsTheDialogOpenOnItsTabAndTakesNothingOver) {
  struct Case {
    const char* Box;
    const char* Text;
    const char* Message;
  };
  // The settings file keeps 2047 bytes of a value: the next start would read
  // a mask cut short, here "/home/u/*", which leaves the whole home folder out.
  std::string longMasks;
  for (int mask = 0; mask < 509; ++mask) longMasks += "*.o;";
  longMasks += "x;/home/u/*/cache/*";
  for (const Case& bad :
       {Case{"LabeledEdit3", "12x", "В полето \"Предоставен лимит\" трябва да има цяло число от 0 до 2147483647."},
        Case{"LabeledEdit1", "-5", "В полето \"Изчакване\" трябва да има цяло число от 0 до 2147483647."},
        Case{"edtTimeOut", "", "В полето \"Timeout\" трябва да има цяло число от 1000 до 300000."},
        Case{"LabeledEdit2", "*.tmp;[ab",
             "Маската \"[ab\" на файловете, които да не се включват в архива, е грешна: има \"[\" без \"]\"."},
        Case{"Edit2", "backups/", "Папката на архивите трябва да е пълен път, който започва с \"/\"."},
        Case{"edtHost", "srv\nname", "В полето \"Адрес\" не може да има нов ред."},
        Case{"edtPassword", "пароля",
             "Паролата не може да бъде записана (непозволен знак).\nПозволени са латински букви, цифри и ! # $ % & * . @"},
        Case{"LabeledEdit2", longMasks.c_str(),
             "В полето \"Файлове, които да не се вкючват в архива\" може да има най-много 2047 байта."}}) {
    SCOPED_TRACE(bad.Box);
    ResetForm();
    Type(bad.Box, QString::fromUtf8(bad.Text));
    // Exactly one message with exactly this text is expected, so a bad box must not produce a
    // second or different complaint.
    EXPECT_EQ(ClickAnswering("btnOK"), QStringList{QString::fromUtf8(bad.Message)});
    EXPECT_FALSE(Accepted());
    QWidget& box = Find<QWidget>(bad.Box);
    // The dialog must switch to the tab that holds the bad box so the user sees it.
    EXPECT_TRUE(Find<QTabWidget>("PageControl1").currentWidget()->isAncestorOf(&box));
    // Choice stays default-constructed: a refused OK takes over none of the boxes, not even the
    // valid ones.
    EXPECT_EQ(Form().Choice().Settings, ArchiverSettings{});
  }
  ResetForm();
  Click("cbSolidArchive");
  // An empty box or 0 would split every archive into volumes nobody chose.
  for (const char* size : {"", "0", "63", "2097152"}) {
    Type("eSize", QString::fromLatin1(size));
    // 63 and 2097152 lie just outside the range of 64 to 2097151 KB.
    EXPECT_EQ(ClickAnswering("btnOK"), QStringList{"Размерът на тома трябва да е от 64 до 2097151 KB."});
    EXPECT_FALSE(Accepted());
  }
}

TEST_F(SettingsFormTest, OnASmallScreenTheTabsScrollAndOkStaysInSight) {
  TForm2& form = Form();
  // 1366×768 at twice the scale, less a panel.
  const QRect small(0, 0, 683, 360);
  // The short wait lets the resize and the layout settle before any size is read.
  form.FitInto(small);
  QTest::qWait(50);
  EXPECT_LE(form.width(), small.width());
  EXPECT_LE(form.height(), small.height());
  // A positive scroll-bar maximum shows that the tab contents scroll instead of pushing the
  // buttons out of the form.
  EXPECT_GT(Find<QScrollArea>("PageScroller").verticalScrollBar()->maximum(), 0);
  for (const char* button : {"btnOK", "btnCancel"}) {
    const QWidget& shown = Find<QWidget>(button);
    // Each button's rectangle, mapped into form coordinates, must lie wholly inside the form.
    EXPECT_TRUE(form.rect().contains(QRect(shown.mapTo(&form, QPoint(0, 0)), shown.size()))) << button;
  }
  // A large screen shows every tab whole.
  form.FitInto(QRect(0, 0, 1920, 1080));
  QTest::qWait(50);
  EXPECT_EQ(Find<QScrollArea>("PageScroller").verticalScrollBar()->maximum(), 0);
}

TEST_F(SettingsFormTest, AMissingArchiveFolderIsMadeOnlyWhenTheUserSaysSo) {
  // A first start suggests a folder of its own.
  const std::string missing = folder / "backups/nolt";
  settings.ArchiveFolderChosen = false;
  input.SuggestedArchiveFolder = missing;
  EXPECT_EQ(Find<QLineEdit>("Edit2").text().toStdString(), missing);
  // Cancel keeps the dialog open and creates nothing. The question names the folder with the
  // trailing slash it will be stored with.
  const QStringList asked = ClickAnswering("btnOK", QMessageBox::Cancel);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].contains(QString::fromStdString(missing + "/")));
  EXPECT_FALSE(Accepted());
  EXPECT_FALSE(std::filesystem::exists(missing));

  // No: the folder may be on a disk that is not plugged in.
  ClickAnswering("btnOK", QMessageBox::No);
  EXPECT_TRUE(Accepted());
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(Form().Choice().Settings.ArchiveFolder, missing + "/");
  // Confirmed: missing from now on, it is on a disk that is not plugged in.
  EXPECT_TRUE(Form().Choice().Settings.ArchiveFolderChosen);

  ResetForm();
  // The leading ~ is replaced by platform::HomeFolder, which ends in a separator, so the stored
  // path is home + "backups/".
  Type("Edit2", QStringLiteral("~/backups/"));
  ClickAnswering("btnOK", QMessageBox::Yes);
  EXPECT_TRUE(Accepted());
  const std::string home = platform::HomeFolder();
  EXPECT_EQ(Form().Choice().Settings.ArchiveFolder, home + "backups/");
  struct stat made {};
  ASSERT_EQ(stat((home + "backups").c_str(), &made), 0);
  // Yes creates the folder with permissions for its owner alone (0700).
  EXPECT_EQ(made.st_mode & 0777, 0700u);
  // The folder lies in the process-wide home, so it is removed to keep it from later tests.
  std::filesystem::remove(home + "/backups");

  ResetForm();
  // A path that names a file, not a folder, is refused with a message that quotes the path.
  testsupport::WriteFile(folder / "a-file", "x");
  Type("Edit2", QString::fromStdString(folder / "a-file"));
  EXPECT_EQ(ClickAnswering("btnOK"), QStringList{QString::fromStdString("\"" + folder / "a-file" + "\" не е папка.")});
}

TEST_F(SettingsFormTest, ListsAreEditedThroughTheirBoxAndNeverTakeALineBreak) {
  sources = {"/a/*.txt", "/b/*.doc"};
  QListWidget& list = Find<QListWidget>("ListBox1");
  QLineEdit& box = Find<QLineEdit>("Edit1");
  // Change stays disabled until a row is selected.
  EXPECT_FALSE(Find<QAbstractButton>("BitBtn1").isEnabled());
  // Clicking the centre of the second row selects it and copies its text into the box.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
  EXPECT_EQ(box.text(), "/b/*.doc");
  Type("Edit1", QStringLiteral("/c/*.pdf"));
  Click("BitBtn1");  // change
  // Change turns /b into /c in place, and Add appends /c again, so the list holds /a, /c, /c. The
  // delete below removes one copy, leaving the two sources that OK stores.
  Click("BitBtn2");  // add
  EXPECT_EQ(box.text(), "/c/*.pdf");
  Click("SpeedButton2");  // the selected row up
  Type("Edit1", QStringLiteral("/d/\n*.x"));
  // A line break in the box disables both Add and Change, so the text can never reach the list.
  EXPECT_FALSE(Find<QAbstractButton>("BitBtn2").isEnabled());
  EXPECT_FALSE(Find<QAbstractButton>("BitBtn1").isEnabled());
  ClickAnswering("BitBtn3", QMessageBox::Yes);  // delete the row moved up
  EXPECT_EQ(box.text(), "/a/*.txt");

  // The remote list's Add empties its box.
  Type("edt1", QStringLiteral("/srv/x.txt"));
  Click("btn2");
  EXPECT_TRUE(Find<QLineEdit>("edt1").text().isEmpty());
  ASSERT_TRUE(ClickAnswering("btnOK").isEmpty());
  EXPECT_EQ(Form().Choice().Sources, SourceList({"/a/*.txt", "/c/*.pdf"}));
  EXPECT_EQ(Form().Choice().Remote, RemoteList({"/srv/x.txt"}));
}

// The picker of the files to archive says what it picks and opens where the
// entry's folder is, with its name; the chosen file becomes the entry.
TEST_F(SettingsFormTest, TheSourcePickerSaysItPicksAFileToArchive) {
  testsupport::WriteFile(folder / "docs/report.txt", "r");
  Type("Edit1", QString::fromStdString(folder / "docs/old.txt"));
  QString title;
  QString openedIn;
  // The handler receives the dialog that opens; anything other than a file dialog is left alone.
  WhenDialogOpens([&](QWidget* dialog) {
    auto* picker = qobject_cast<QFileDialog*>(dialog);
    if (picker == nullptr) return;
    title = picker->windowTitle();
    openedIn = picker->directory().absolutePath();
    AcceptFileName(*picker, QString::fromStdString(folder / "docs/report.txt"));
  });
  Click("SpeedButton1");
  EXPECT_EQ(title, QStringLiteral("Файл или папка за архивиране"));
  // directory() has no trailing slash, so one is added before comparing.
  EXPECT_EQ(openedIn.toStdString() + "/", folder / "docs/");
  EXPECT_EQ(Find<QLineEdit>("Edit1").text().toStdString(), folder / "docs/report.txt");
  EXPECT_EQ(Find<QAbstractButton>("SpeedButton1").toolTip(), QStringLiteral("Избира файл или папка"));

  // Open on a folder picks it, as the mask that archives it whole.
  WhenDialogOpens([&](QWidget* dialog) {
    auto* picker = qobject_cast<QFileDialog*>(dialog);
    if (picker == nullptr) return;
    picker->setDirectory(QString::fromStdString(folder.Path()));
    // The name "docs" is accepted from its parent folder.
    AcceptFileName(*picker, QStringLiteral("docs"));
    // A picker of files alone would go into the folder and stay open.
    if (picker->isVisible()) picker->reject();
  });
  Click("SpeedButton1");
  EXPECT_EQ(Find<QLineEdit>("Edit1").text().toStdString(), folder / "docs/*/*.*");
}

}  // namespace
