#pragma once

#include <QDialog>
#include <optional>

#include "config/Autostart.h"
#include "config/SettingsStore.h"
#include "runs/RemoteFetch.h"
#include "ui/settings/PickerDialogs.h"
#include "ui/settings/SettingsChoice.h"
#include "ui/settings/SettingsTexts.h"

class QPushButton;
class QScrollArea;
class QTabWidget;
class TFilesTab;
class TGeneralTab;
class TPeriodsTab;
class TRemoteTab;
class TOffsiteTab;

// The records of the main window that the dialog's OK replaces.
struct TSettingsOwner {
  ArchiverSettings& Settings;
  SourceList& Sources;
  RemoteList& Remote;
  // Its copies of the last connection are forgotten when the server or the
  // remote list changed; none without a fetch.
  IRemoteFetch* Fetch;
};

// "Настройки": every setting on four tabs. OK checks every box first and
// closes only when all can be taken over; the take-over then swaps in the
// complete new record.
class TForm2 : public QDialog {
  Q_OBJECT

 public:
  TForm2(const TSettingsDialogInput& input, QWidget* parent = nullptr);
  ~TForm2() override;

  const TSettingsTexts& Texts() const { return texts_; }
  TRemoteTab& RemoteTab() const { return *remote_; }
  // What OK checked and takes over.
  const TSettingsChoice& Choice() const { return choice_; }

  // After OK: the language, the records, and SaveSettings; what could not
  // be stored is shown to the user. The caller shows a refused priority.
  SaveSettingsResult TakeOver(const TSettingsOwner& owner, const SettingsFiles& files,
                              const TAutostartEntry& autostart);

  // Closing gives a request to the server up at once; OK waits for it.
  void done(int result) override;

  // As large as its tabs want, but no larger than the room of the screen;
  // the tabs scroll where the room is short.
  void FitInto(const QRect& available);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void TranslateTexts();
  void Fill();
  void btnOKClick();
  void ShowProblem(const TBoxProblem& problem);
  // A missing archive folder is made when the user says so; false keeps
  // the dialog open.
  bool ArchiveFolderReady(const std::string& folder);
  void SessionBusyChanged(bool busy);

  const TSettingsDialogInput input_;
  TSettingsTexts texts_;
  TSettingsChoice choice_;
  TPickerDialogs pickers_;
  QScrollArea* pages_;
  QTabWidget* PageControl1;
  TGeneralTab* general_;
  TPeriodsTab* periods_;
  TFilesTab* files_;
  TRemoteTab* remote_;
  TOffsiteTab* offsite_;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
