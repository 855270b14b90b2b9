#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/translation/BaseTranslatedForm.h"
#include "platform/RegFile.h"
#include "restore/Restore.h"
#include "runs/LocaleFormat.h"
#include "runs/MessageTable.h"
#include "ui/viewer/ListingProgress.h"
#include "ui/viewer/ViewerTexts.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QTreeView;
class TEntryListModel;
class TLogView;

// What the viewer needs of the program: the window-state store, the user's
// number format and the main window's progress bar.
struct TViewerContext {
  platform::TMyRegFile& Store;
  const ILocaleFormat& Locale;
  IListingProgress& Progress;
};

// What became of reading the viewer's file.
struct TViewerLoad {
  bool Viewable = false;  // there is something to show
  QString Message;        // why not, or what the user should know first
};

// "Form4", the archive and log viewer: the entries of a ZIP or 7z archive, or
// a run log with its failure markers in red bold, chosen by the file's
// extension. Made for one file and freed when it closes.
class TForm4 : public tBaseTranslatedForm {
  Q_OBJECT

 public:
  explicit TForm4(const TViewerContext& context, QWidget* parent = nullptr);
  ~TForm4() override;

  TMessageTable ViewerText = BuiltInViewerText();

  // Reads the file into the view its extension chooses (".zip", ".7z", else
  // a log) and makes its path the caption. Nothing is shown meanwhile; the
  // main window's bar shows the progress.
  TViewerLoad Load(const std::string& fileName);

  // The log's commands.
  void FindError();
  void FindNextError();
  // The list's commands.
  void FindFile();
  void FindNext();
  void SaveToFile();
  // The archive's commands: reads every entry back and checks it, or brings
  // the selected entries (every one when none is) back into a folder the
  // user picks; the main window's bar shows the progress, Stop ends it, and
  // a box sums up what became of the entries.
  void TestArchive();
  void ExtractEntries();
  void StopWork();
  bool Working() const { return working_; }
  QAction* acTestArchive() const { return acTestArchive_; }
  QAction* acExtract() const { return acExtract_; }
  QAction* acStopWork() const { return acStopWork_; }

  QTreeView* ListView1() const { return listView1_; }
  TEntryListModel& Entries() const { return *entries_; }
  TLogView* RichEdit1() const { return richEdit1_; }
  QString StatusText() const;
  int SearchPosition() const { return searchPosition_; }
  QMenu* PopupMenu1() const { return popupMenu1_; }
  QMenu* PopupMenu2() const { return popupMenu2_; }

  // A window that is testing or extracting stops that first.
  void done(int result) override;

 protected:
  // The walk, the table "ViewerText" and the save dialog's filter.
  void ChangeLanguage() override;

 private:
  void BuildWindow();
  QAction* NewCommand(const char* name, const QString& caption, QKeyCombination shortcut, QWidget& view,
                      void (TForm4::*command)());
  void RestoreState();
  void SaveState();
  // As wide as the list's columns, within the screen.
  void FitColumns();
  void FitColumnsOnFirstOpen();

  TViewerLoad LoadZip();
  TViewerLoad LoadSevenZip();
  TViewerLoad LoadLog();
  // Shows the list, its count in the status panel.
  void ShowList(std::int64_t count, ViewerTextIndex what);
  // The count in the current language.
  void ShowListedCount();
  // An entry of "ViewerText" with its "%s" filled in order.
  QString Text(ViewerTextIndex index, const std::string& first = {}, const std::string& second = {}) const;
  void SelectRow(int row);
  void ShowArchiveCommands(bool shown);

  using TRestoreWork = std::function<TRestoreSummary(TRestore& archive, const TRestoreEvents& events)>;
  // Runs a test or an extraction with the window busy, then shows its summary.
  void RunRestoreWork(ViewerTextIndex progressText, ViewerTextIndex summaryText, const TRestoreWork& work);
  void SetWorking(bool working);
  // The archive's numbers of the selected entries, with whatever lies below
  // a selected folder; empty when nothing is selected.
  std::vector<std::size_t> SelectedEntries(const TRestore& archive) const;
  // Asks for the archive's password in a box (again after a wrong one);
  // false when the user gave none.
  bool AskPassword(bool again);
  // Opens the archive for a test or an extraction, asking for the password
  // where its data is encrypted; a wrong one is thrown.
  std::unique_ptr<TRestore> OpenForRestore(const std::function<void()>& processMessages);

  platform::TMyRegFile& store_;
  IListingProgress& progress_;
  std::string fileName_;
  std::string password_;  // of fileName_, once the user gave it
  int searchPosition_ = 0;
  QString searchText_;
  QString saveFilter_;

  TEntryListModel* entries_ = nullptr;
  QTreeView* listView1_ = nullptr;
  TLogView* richEdit1_ = nullptr;
  QLabel* statusPanel_ = nullptr;
  // What the status panel counts, kept for a change of language.
  struct TListedCount {
    std::int64_t Count;
    ViewerTextIndex What;
  };
  std::optional<TListedCount> listed_;
  QMenu* popupMenu1_ = nullptr;
  QMenu* popupMenu2_ = nullptr;
  QAction* acTestArchive_ = nullptr;
  QAction* acExtract_ = nullptr;
  QAction* acStopWork_ = nullptr;
  std::vector<QToolButton*> archiveButtons_;
  QToolButton* stopButton_ = nullptr;
  bool working_ = false;
  bool sizeChosen_ = false;  // a size of the user's was stored
  bool stopRequested_ = false;
  QString lastExtractFolder_;
};

// What the main window's open commands do: reads the file into a new viewer
// and shows it modally, or tells the user why it cannot be shown.
void ViewFile(QWidget* parent, const std::string& fileName, const TViewerContext& context);
