/*
 * Collects every string a window shows, each tagged with where it was found, for the translation
 * tests. It also offers two checks on a string: whether it has Cyrillic letters, and which Latin
 * words it holds outside an allow-list. VisibleTexts reads the window, then every descendant
 * widget, then every descendant action. Each text is tagged objectName.kind, or className.kind
 * when the object has no name. Empty texts are skipped.
 */
#include "ui/translation/VisibleTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>

namespace {

void Add(std::vector<TVisibleText>& texts, const QObject& object, const char* what, const QString& text) {
  if (text.isEmpty()) return;
  // Unnamed objects fall back to their class name, so a tag such as QLabel.text can occur several
  // times.
  const QString name = object.objectName().isEmpty() ? QString::fromLatin1(object.metaObject()->className())
                                                      : object.objectName();
  texts.push_back({name + QLatin1Char('.') + QLatin1String(what), text});
}

void AddModelTexts(std::vector<TVisibleText>& texts, const QAbstractItemView& view) {
  const QAbstractItemModel* model = view.model();
  if (model == nullptr) return;
  // Only top-level rows are read, because rowCount() is called without a parent; cells are tagged
  // .row so callers can skip data.
  for (int column = 0; column < model->columnCount(); ++column) {
    Add(texts, view, "column", model->headerData(column, Qt::Horizontal).toString());
    for (int row = 0; row < model->rowCount(); ++row) Add(texts, view, "row", model->index(row, column).data().toString());
  }
}

void AddWidgetTexts(std::vector<TVisibleText>& texts, QWidget& widget) {
  // A title counts only for windows and dock widgets; other widgets have a windowTitle that is
  // never shown.
  if (widget.isWindow() || qobject_cast<QDockWidget*>(&widget) != nullptr) Add(texts, widget, "title", widget.windowTitle());
  Add(texts, widget, "toolTip", widget.toolTip());
  Add(texts, widget, "statusTip", widget.statusTip());
  if (auto* label = qobject_cast<QLabel*>(&widget)) Add(texts, widget, "text", label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(&widget)) Add(texts, widget, "text", button->text());
  if (auto* group = qobject_cast<QGroupBox*>(&widget)) Add(texts, widget, "title", group->title());
  if (auto* edit = qobject_cast<QLineEdit*>(&widget)) Add(texts, widget, "placeholder", edit->placeholderText());
  if (auto* menu = qobject_cast<QMenu*>(&widget)) Add(texts, widget, "title", menu->title());
  if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
    for (int i = 0; i < combo->count(); ++i) Add(texts, widget, "item", combo->itemText(i));
  }
  if (auto* tabs = qobject_cast<QTabWidget*>(&widget)) {
    for (int i = 0; i < tabs->count(); ++i) Add(texts, widget, "tab", tabs->tabText(i));
  }
  if (auto* view = qobject_cast<QAbstractItemView*>(&widget)) AddModelTexts(texts, *view);
}

}  // namespace

std::vector<TVisibleText> VisibleTexts(QWidget& window) {
  std::vector<TVisibleText> texts;
  AddWidgetTexts(texts, window);
  // findChildren is recursive, so widgets nested in containers and in child dialogs are read too.
  for (QWidget* widget : window.findChildren<QWidget*>()) AddWidgetTexts(texts, *widget);
  // Actions are read apart from the widgets showing them, so a button bound to an action can add
  // the same text twice.
  for (const QAction* action : window.findChildren<QAction*>()) {
    Add(texts, *action, "text", action->text());
    Add(texts, *action, "iconText", action->iconText());
    Add(texts, *action, "toolTip", action->toolTip());
    Add(texts, *action, "statusTip", action->statusTip());
  }
  return texts;
}

bool HasCyrillic(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

QStringList EnglishWords(const QString& text) {
  // The original Bulgarian program writes these in Latin letters too.
  static const QStringList kTerms = {"OK", "ZIP", "Zip", "LZMA", "SSH", "SFTP", "FTP", "FTPS", "TLS", "KB", "MB", "ms", "sec",
                                     "Min", "Max", "Timeout", "log", "Log", "bytes", "Nolt", "Corvalen", "Ltd", "CD",
                                     // a program's name and the commands the user is told to type
                                     "rclone", "apt", "install", "config"};
  static const QRegularExpression kWord(QStringLiteral("[A-Za-z]+"));
  QStringList words;
  // Tokens are split on whitespace; for example, "Copy only" gives two tokens.
  for (const QString& token : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    // Paths, file names, addresses, key types and fingerprints are data.
    if (token.contains(QLatin1Char('/')) || token.contains(QRegularExpression(QStringLiteral("\\w\\.\\w"))) ||
        token.contains(QLatin1Char('@')) || token.contains(QRegularExpression(QStringLiteral("[A-Za-z]+-[a-z0-9]")))) {
      continue;
    }
    // Inside a token each run of Latin letters is a word: "(KB)" gives KB, which the list allows,
    // and "Settings:" gives Settings.
    for (auto match = kWord.globalMatch(token); match.hasNext();) {
      const QString word = match.next().captured();
      // Single letters are dropped, so a lone x in "10 x 10" is not counted.
      if (word.size() > 1 && !kTerms.contains(word)) words << word;
    }
  }
  return words;
}
