#pragma once

#include <QToolBar>

#include "app/MainCommands.h"

// The toolbar "Nolt2" with its items in order, and its context menu of the
// three text modes.
QToolBar* CreateMainToolbar(QWidget* window, const TMainCommands& commands);

// The text mode (0 all, 1 some, 2 none) is kept as the toolbar's tag; any
// other value changes nothing.
int ToolbarTextMode(const QToolBar& toolbar);
void SetToolbarTextMode(QToolBar& toolbar, int mode);
// 0: every caption under its image, broken into lines of similar width.
// 1: captions on one line; the buttons marked for it show the caption beside
//    the image, the others the image alone. 2: images alone.
void ApplyToolbarTextMode(QToolBar& toolbar);
