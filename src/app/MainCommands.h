#pragma once

#include <QAction>
#include <QActionGroup>

// The main window's commands, with their captions, hints, images, shortcuts
// and check states; the toolbar, the context menus and the tray menu share them.
struct TMainCommands {
  QAction* acRun;
  QAction* acPause;
  QAction* acStop;
  QAction* acOpen;
  QAction* acComment;
  QAction* acOpenLog;
  QAction* acOpenFolder;
  QAction* acDelete;
  QAction* acInfo;
  QAction* acShutDown;
  QAction* acConfig;
  QAction* acAbout;
  QAction* acExit;
  QAction* acShow;
  QAction* acHide;
  QAction* acToolbarTextAll;
  QAction* acToolbarTextSel;
  QAction* acToolbarTextNone;
  QAction* acWebUpdate;

  QList<QAction*> All() const;
  // The commands that act on the selected list entry.
  QList<QAction*> ArchiveCommands() const { return {acOpen, acComment, acOpenLog, acDelete}; }
};

// Made with the window as their owner; the commands of the toolbar text modes
// form one group of which exactly one is checked.
TMainCommands CreateMainCommands(QWidget* owner);

// Whether the toolbar button of a command shows its caption in text mode 1.
bool ShowsCaptionBesideImage(const QAction& command);
