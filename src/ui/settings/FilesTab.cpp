/*
 * Builds the tab of local sources and mask boxes, fills it from the stored settings and source
 * list, and reads it back into a settings choice. The source rows are kept by a TListEditor whose
 * entry box is Edit1, and the open-folder button fills Edit1 through the shared picker dialogs.
 * ArchiverChanged has to be called whenever the archiver changes so the no-compress box follows
 * it. Take checks the two mask boxes before copying the rows and returns the first problem it
 * finds.
 */
#include "ui/settings/FilesTab.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/FileFacts.h"
#include "platform/UserFolders.h"
#include "runs/FormatText.h"
#include "ui/settings/DialogControls.h"
#include "ui/settings/ListEditor.h"
#include "ui/settings/SettingsChecks.h"
#include "ui/translation/ControlTexts.h"

using namespace dialogcontrols;

TFilesTab::TFilesTab(const TSettingsTexts& texts, TPickerDialogs& pickers, QWidget* parent)
    : QWidget(parent), texts_(texts), pickers_(pickers) {
  setObjectName(QStringLiteral("TabSheet3"));
  // The editor makes the list, entry box and buttons under these object names. Every delete first
  // goes through the Yes/No question, which holds texts_.InfoText by reference.
  sources_ = new TListEditor(this, {"ListBox1", "Edit1", "BitBtn1", "BitBtn2", "BitBtn3", "SpeedButton2", "SpeedButton3"},
                             {.AddEmptiesBox = false,
                              .DeleteCopiesNextRow = true,
                              .ConfirmDelete = RowDeletionQuestion(this, texts_.InfoText)});
  const TListEditor::TControls& list = sources_->Controls();
  // Edit1 is the editor's own entry box, not a separate one, so SpeedButton1Click fills the very
  // box the editor works with.
  Edit1 = list.Box;
  auto* pick = ImageButton(this, "SpeedButton1", QStyle::SP_DirOpenIcon, QStringLiteral("Избира файл или папка"));
  connect(pick, &QToolButton::clicked, this, &TFilesTab::SpeedButton1Click);
  // The captions are separate buddy labels; CaptionOf finds them again when they are laid out
  // below.
  LabeledEdit5 = LabelledBox(this, "LabeledEdit5", QStringLiteral("Файлове, които да не се &компресират:"));
  LabeledEdit2 = LabelledBox(this, "LabeledEdit2", QStringLiteral("Фа&йлове, които да не се вкючват в архива:"));

  auto* layout = new QGridLayout(this);
  layout->addWidget(Label(this, "Label3", QStringLiteral("Фай&лове и папки за архивиране:"), list.List), 0, 0, 1, 2);
  layout->addWidget(list.List, 1, 0);
  layout->addLayout(sources_->MoveColumn(), 1, 1);
  layout->addWidget(Edit1, 2, 0);
  layout->addWidget(pick, 2, 1);
  layout->addLayout(sources_->EditRow(), 3, 0, 1, 2);
  layout->addWidget(Label(this, "Label16", QStringLiteral("Пример за архивиране с под-папки: /home/u/docs/*/*.txt")),
                    4, 0, 1, 2);
  // Each caption is placed above its box, across both columns.
  layout->addWidget(CaptionOf(*LabeledEdit5), 5, 0, 1, 2);
  layout->addWidget(LabeledEdit5, 6, 0, 1, 2);
  layout->addWidget(CaptionOf(*LabeledEdit2), 7, 0, 1, 2);
  layout->addWidget(LabeledEdit2, 8, 0, 1, 2);
}

void TFilesTab::Fill(const ArchiverSettings& settings, const SourceList& sources) {
  sources_->SetRows(sources);
  LabeledEdit5->setText(QString::fromStdString(settings.NoCompressMasks));
  LabeledEdit2->setText(QString::fromStdString(settings.ExcludeMasks));
}

void TFilesTab::ArchiverChanged(int archiverType) {
  // The box and its caption are greyed together for 7-Zip. The box keeps its text, and Take still
  // reads and stores it.
  LabeledEdit5->setEnabled(archiverType != kArchiverSevenZip);
  CaptionOf(*LabeledEdit5)->setEnabled(archiverType != kArchiverSevenZip);
}

void TFilesTab::SpeedButton1Click() {
  const std::string current = Edit1->text().toStdString();
  // Without a folder in the entry the picker starts at home.
  const std::string folder = platform::FolderPart(current).empty() ? platform::HomeFolder() : platform::FolderPart(current);
  const auto chosen = pickers_.PickFileOrFolder(i18n::ToQt(texts_.DialogText[dtPickSourceFile]),
                                                QString::fromStdString(folder),
                                                QString::fromStdString(platform::FileNamePart(current)));
  if (!chosen) return;
  const std::string path = chosen->toStdString();
  // A folder is archived whole: its files and those of every folder below.
  Edit1->setText(QString::fromStdString(platform::DirectoryExists(path)
                                            ? platform::WithTrailingSlash(path) + "*/*.*"
                                            : path));
}

std::optional<TBoxProblem> TFilesTab::Take(TSettingsChoice& choice) const {
  ArchiverSettings& settings = choice.Settings;
  // Each mask is written into the settings before the next check runs, so a later problem returns
  // with those fields already changed. The sources are copied only when every check passes.
  if (auto problem = TakeText(*LabeledEdit5, texts_.DialogText, settings.NoCompressMasks)) return problem;
  if (auto problem = TakeText(*LabeledEdit2, texts_.DialogText, settings.ExcludeMasks)) return problem;
  // The 7z runs would match nothing with it and so pack what the user meant to leave out.
  if (const auto mask = checks::MalformedExclusionMask(settings.ExcludeMasks)) {
    // The message names the malformed mask that the check returned.
    return TBoxProblem{LabeledEdit2, FormatText(texts_.DialogText[dtBadExclusionMask], {*mask})};
  }
  choice.Sources = sources_->Rows();
  return std::nullopt;
}
