#pragma once

#include <QAction>
#include <QMainWindow>
#include <QToolBar>

#include "app/ArchiveList.h"
#include "platform/RegFile.h"

// What the window-state store keeps of the main window: its position, size
// and state, the toolbar and info-panel layout, the list's column widths, the
// toolbar text mode and the shut-down switch.
struct TMainFormParts {
  QMainWindow& Window;
  TArchiveList& List;
  QToolBar& Toolbar;
  QAction& ShutDown;
};

void RestoreMainFormState(const platform::TMyRegFile& store, const TMainFormParts& parts);
void SaveMainFormState(platform::TMyRegFile& store, const TMainFormParts& parts);
