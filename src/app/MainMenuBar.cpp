/*
 * Builds the menu bar's four menus from the shared command actions, so a menu item and its toolbar
 * button are one QAction and share their enabled and checked states. In each list a null entry
 * stands for a separator. The action behind each menu gets an object name, so it can be found by
 * that name, as a command's action can.
 */
#include "app/MainMenuBar.h"

#include <QMenu>

namespace {

// A menu whose title is translated under its name, as an action's caption.
QMenu* AddMenu(QMenuBar& bar, const char* name, const char* title, const QList<QAction*>& items) {
  QMenu* menu = bar.addMenu(QString::fromUtf8(title));
  menu->menuAction()->setObjectName(QString::fromLatin1(name));
  for (QAction* item : items) {
    if (item == nullptr) {
      menu->addSeparator();
    } else {
      menu->addAction(item);
    }
  }
  return menu;
}

}  // namespace

QMenuBar* CreateMainMenuBar(QWidget* window, const TMainCommands& commands) {
  auto* bar = new QMenuBar(window);
  bar->setObjectName(QStringLiteral("MainMenu"));
  AddMenu(*bar, "mnArchive", "&Архив",
          {commands.acRun, commands.acPause, commands.acStop, nullptr, commands.acOpen, commands.acComment,
           commands.acOpenLog, commands.acOpenFolder, nullptr, commands.acDelete, nullptr, commands.acHide,
           commands.acExit});
  AddMenu(*bar, "mnView", "&Изглед",
          {commands.acInfo, nullptr, commands.acToolbarTextAll, commands.acToolbarTextSel, commands.acToolbarTextNone});
  AddMenu(*bar, "mnSettings", "&Настройки", {commands.acConfig, commands.acShutDown});
  AddMenu(*bar, "mnHelp", "&Помощ", {commands.acWebUpdate, commands.acAbout});
  return bar;
}
