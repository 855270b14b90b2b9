#pragma once

#include <QMenuBar>

#include "app/MainCommands.h"

// The main window's menu bar: every command reachable from the keyboard
// (Alt and a menu's letter), in the menus a desktop user looks in.
QMenuBar* CreateMainMenuBar(QWidget* window, const TMainCommands& commands);
