#pragma once

#include <QMainWindow>

#include "app/MainCommands.h"
#include "app/ProgramContext.h"
#include "config/ArchiverSettings.h"
#include "runs/MessageTable.h"

class QMenu;
class QToolBar;
class TArchiveList;
class TInfoPanel;
class TStatusPanels;
class TTrayIcon;
struct TMainFormParts;

// "Corvalen Nolt 2", the program's only permanent window: the archive list,
// the info panel, the status bar and the tray icon with every command.
class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainForm(TProgramContext& context, QWidget* parent = nullptr);
  ~TMainForm() override;

  // A close really ends the program; while false, closing hides the window.
  bool CloseAllowed = false;
  // The exit command skips its confirmation.
  bool SilentExit = false;

  // A later copy of the program was started.
  void OnInstanceStarted();
  // The session ends or the process is told to terminate: no question.
  void EndSession();

  const TMainCommands& Commands() const { return commands_; }
  TArchiveList& ListView1() const { return *list_; }
  TInfoPanel& InfoPanel() const { return *infoPanel_; }
  TStatusPanels& StatusPanels() const { return *statusPanels_; }
  TTrayIcon& Tray() const { return *tray_; }
  QToolBar& Toolbar1() const { return *toolbar_; }
  QMenu& ListMenu() const { return *listMenu_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildWindow();
  void ConnectCommands();
  TMainFormParts StateParts() const;

  void acExitExecute();
  void acShowExecute();
  void acHideExecute();
  void acInfoExecute(bool checked);
  void acOpenFolderExecute();
  void acAboutExecute();
  void SetToolbarText(int mode);
  void TrayClick();

  // Windows of later versions: the settings dialog, the archive and log
  // viewer, and the update window.
  void OpenSettingsDialog();
  void OpenViewer(const QString& caption);
  void RunUpdateDialog();
  void ShowNotInThisVersion();

  TProgramContext& context_;
  TMessageTable infoText_ = BuiltInInfoText();
  ArchiverSettings settings_;
  SourceList sources_;
  RemoteList remote_;

  TMainCommands commands_;
  QToolBar* toolbar_ = nullptr;
  TArchiveList* list_ = nullptr;
  QMenu* listMenu_ = nullptr;
  TInfoPanel* infoPanel_ = nullptr;
  TStatusPanels* statusPanels_ = nullptr;
  TTrayIcon* tray_ = nullptr;
};
