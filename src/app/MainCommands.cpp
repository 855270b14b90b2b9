#include "app/MainCommands.h"

#include <QWidget>

#include "app/ProgramIcons.h"

namespace {

constexpr char kCaptionBesideImage[] = "CaptionBesideImage";

struct CommandDescription {
  QAction* TMainCommands::*command;
  const char* name;
  const char* caption;
  const char* hint;
  const char* image;  // empty: none
  int shortcutKey;  // 0: none
  bool checkable;
  bool enabledAtStart;
  bool captionBesideImage;
};

const CommandDescription kCommands[] = {
    {&TMainCommands::acRun, "acRun", "Нов архив", "Създава нов архив", "run", 0, false, true, true},
    {&TMainCommands::acPause, "acPause", "Пауза", "Спира отброяването на времето", "pause", 0, true, true, false},
    {&TMainCommands::acStop, "acStop", "Стоп", "Спира създаването на архива", "stop", 0, false, false, false},
    {&TMainCommands::acOpen, "acOpen", "Отваря архива...", "Разглежда архива", "open", Qt::Key_Return,
     false, false, false},
    {&TMainCommands::acComment, "acComment", "Смяна коментар...", "Смяна коментара на архива", "comment", 0, false,
     false, false},
    {&TMainCommands::acOpenLog, "acOpenLog", "Отваря log файла...", "Разглеждане на log файла", "openlog", 0, false,
     false, false},
    {&TMainCommands::acOpenFolder, "acOpenFolder", "Отваря папката", "Отваря папката с архивите", "openfolder", 0,
     false, true, false},
    {&TMainCommands::acDelete, "acDelete", "Изтрива", "Изтрива архива", "delete", Qt::Key_Delete,
     false, false, false},
    {&TMainCommands::acInfo, "acInfo", "Инфо", "Информация", "info", 0, true, true, true},
    {&TMainCommands::acShutDown, "acShutDown", "Изключва",
     "Изключване на компютъра след създаване на редовния архив", "shutdown", 0, true, true, true},
    {&TMainCommands::acConfig, "acConfig", "Настройки", "Настройки на архиватора", "config", 0, false, true, true},
    {&TMainCommands::acAbout, "acAbout", "За", "За програмата", "about", 0, false, true, false},
    {&TMainCommands::acExit, "acExit", "Изход", "Изход от програмата", "exit", 0, false, true, false},
    {&TMainCommands::acShow, "acShow", "Показва", "", "show", 0, false, true, false},
    {&TMainCommands::acHide, "acHide", "Скрива", "", "hide", 0, false, true, false},
    {&TMainCommands::acToolbarTextAll, "acToolbarTextAll", "Всички бутони с текст", "", "", 0, true, true, false},
    {&TMainCommands::acToolbarTextSel, "acToolbarTextSel", "Текст само на някои", "", "", 0, true, true, false},
    {&TMainCommands::acToolbarTextNone, "acToolbarTextNone", "Без текст на бутоните", "", "", 0, true, true, false},
    {&TMainCommands::acWebUpdate, "acWebUpdate", "Версии", "Проверка за нова версия в интернет", "webupdate", 0,
     false, true, false},
};

}  // namespace

QList<QAction*> TMainCommands::All() const {
  QList<QAction*> all;
  for (const auto& description : kCommands) all << this->*description.command;
  return all;
}

TMainCommands CreateMainCommands(QWidget* owner) {
  TMainCommands commands{};
  for (const auto& description : kCommands) {
    auto* action = new QAction(QString::fromUtf8(description.caption), owner);
    action->setObjectName(QString::fromLatin1(description.name));
    const QString hint = QString::fromUtf8(description.hint);
    action->setToolTip(hint.isEmpty() ? action->text() : hint);
    action->setStatusTip(hint);
    if (*description.image != '\0') action->setIcon(NamedIcon(QString::fromLatin1(description.image)));
    if (description.shortcutKey != 0) action->setShortcut(QKeySequence(description.shortcutKey));
    action->setCheckable(description.checkable);
    action->setEnabled(description.enabledAtStart);
    action->setProperty(kCaptionBesideImage, description.captionBesideImage);
    // Captions keep their "..." on the toolbar buttons too.
    action->setIconText(action->text());
    commands.*description.command = action;
  }
  auto* textModes = new QActionGroup(owner);
  textModes->setExclusive(true);
  for (QAction* mode : {commands.acToolbarTextAll, commands.acToolbarTextSel, commands.acToolbarTextNone}) {
    textModes->addAction(mode);
  }
  owner->addActions(commands.All());
  return commands;
}

bool ShowsCaptionBesideImage(const QAction& command) { return command.property(kCaptionBesideImage).toBool(); }
