/*
 * Builds the main window's actions from one table, kCommands, in which each row names through a
 * pointer to member the TMainCommands field it fills, so creation in CreateMainCommands and
 * listing in All walk the same rows in the same order. CreateMainCommands fills a
 * value-initialised TMainCommands, makes each action with the window as owner, puts the three
 * toolbar text modes in one exclusive group and adds every action to the window. Whether a toolbar
 * button shows its caption beside the image travels as a dynamic property on the action, written
 * here and read back by ShowsCaptionBesideImage.
 */
#include "app/MainCommands.h"

#include <QWidget>

#include "app/ProgramIcons.h"

namespace {

// Property name under which each action carries its captionBesideImage flag; the setter and
// ShowsCaptionBesideImage must use the same name.
constexpr char kCaptionBesideImage[] = "CaptionBesideImage";

struct CommandDescription {
  // The TMainCommands field this row's action is stored in; the same pointer lets All read it
  // back.
  QAction* TMainCommands::*command;
  const char* name;
  const char* caption;
  const char* hint;
  const char* image;  // empty: none
  // The keys desktop programs use for the like (New, Quit, Close), else none.
  QKeySequence shortcut;
  bool checkable;
  // Rows with false here (acStop, acOpen, acComment, acOpenLog, acDelete) start disabled and wait
  // for the window to enable them.
  bool enabledAtStart;
  bool captionBesideImage;
};

// Row order is the order of All() and of the actions added to the owner; a TMainCommands field
// without a row stays null.
const CommandDescription kCommands[] = {
    {&TMainCommands::acRun, "acRun", "Нов архив", "Създава нов архив", "run", Qt::CTRL | Qt::Key_N, false, true, true},
    {&TMainCommands::acPause, "acPause", "Пауза", "Спира отброяването на времето", "pause", {}, true, true, false},
    {&TMainCommands::acStop, "acStop", "Стоп", "Спира създаването на архива", "stop", {}, false, false, false},
    {&TMainCommands::acOpen, "acOpen", "Отваря архива...", "Разглежда архива", "open", Qt::Key_Return,
     false, false, false},
    {&TMainCommands::acComment, "acComment", "Смяна коментар...", "Смяна коментара на архива", "comment", {}, false,
     false, false},
    {&TMainCommands::acOpenLog, "acOpenLog", "Отваря log файла...", "Разглеждане на log файла", "openlog", {}, false,
     false, false},
    {&TMainCommands::acOpenFolder, "acOpenFolder", "Отваря папката", "Отваря папката с архивите", "openfolder", {},
     false, true, false},
    {&TMainCommands::acDelete, "acDelete", "Изтрива", "Изтрива архива", "delete", Qt::Key_Delete,
     false, false, false},
    {&TMainCommands::acInfo, "acInfo", "Инфо", "Информация", "info", {}, true, true, true},
    {&TMainCommands::acShutDown, "acShutDown", "Изключва",
     "Изключване на компютъра след създаване на редовния архив", "shutdown", {}, true, true, true},
    {&TMainCommands::acConfig, "acConfig", "Настройки", "Настройки на архиватора", "config", Qt::CTRL | Qt::Key_Comma,
     false, true, true},
    {&TMainCommands::acAbout, "acAbout", "За", "За програмата", "about", {}, false, true, false},
    {&TMainCommands::acExit, "acExit", "Изход", "Изход от програмата", "exit", Qt::CTRL | Qt::Key_Q, false, true, false},
    {&TMainCommands::acShow, "acShow", "Показва", "", "show", {}, false, true, false},
    {&TMainCommands::acHide, "acHide", "Скрива", "", "hide", Qt::CTRL | Qt::Key_W, false, true, false},
    {&TMainCommands::acToolbarTextAll, "acToolbarTextAll", "Всички бутони с текст", "", "", {}, true, true, false},
    {&TMainCommands::acToolbarTextSel, "acToolbarTextSel", "Текст само на някои", "", "", {}, true, true, false},
    {&TMainCommands::acToolbarTextNone, "acToolbarTextNone", "Без текст на бутоните", "", "", {}, true, true, false},
    {&TMainCommands::acWebUpdate, "acWebUpdate", "Версии", "Проверка за нова версия в интернет", "webupdate", {},
     false, true, false},
};

}  // namespace

QList<QAction*> TMainCommands::All() const {
  QList<QAction*> all;
  for (const auto& description : kCommands) all << this->*description.command;
  return all;
}

TMainCommands CreateMainCommands(QWidget* owner) {
  // The braces value-initialise every pointer to null, so nothing is left indeterminate.
  TMainCommands commands{};
  for (const auto& description : kCommands) {
    auto* action = new QAction(QString::fromUtf8(description.caption), owner);
    action->setObjectName(QString::fromLatin1(description.name));
    const QString hint = QString::fromUtf8(description.hint);
    // Rows with an empty hint (acShow, acHide and the three text modes) take their caption as tool
    // tip and get an empty status tip.
    action->setToolTip(hint.isEmpty() ? action->text() : hint);
    action->setStatusTip(hint);
    // An empty image string means no icon, as for the three text modes.
    if (*description.image != '\0') action->setIcon(NamedIcon(QString::fromLatin1(description.image)));
    // A row's {} is an empty QKeySequence, which sets no shortcut.
    action->setShortcut(description.shortcut);
    action->setCheckable(description.checkable);
    action->setEnabled(description.enabledAtStart);
    action->setProperty(kCaptionBesideImage, description.captionBesideImage);
    // Captions keep their "..." on the toolbar buttons too.
    action->setIconText(action->text());
    commands.*description.command = action;
  }
  // The group is parented to the owner, so it lives with the window; triggering one mode unchecks
  // the other two, but which one starts checked is left to the caller.
  auto* textModes = new QActionGroup(owner);
  textModes->setExclusive(true);
  for (QAction* mode : {commands.acToolbarTextAll, commands.acToolbarTextSel, commands.acToolbarTextNone}) {
    textModes->addAction(mode);
  }
  // Added to the owner, the actions' shortcuts fire while the window is active, not only where a
  // menu or toolbar shows them.
  owner->addActions(commands.All());
  return commands;
}

// An action not made by CreateMainCommands has no such property and reads false.
bool ShowsCaptionBesideImage(const QAction& command) { return command.property(kCaptionBesideImage).toBool(); }
