/*
 * Converts between dictionary strings and Qt strings, and reads or writes the one caption each
 * kind of widget carries. Caption and SetCaption test the kinds in the same order, so the text
 * that is read is the text that is written back. The walk in WidgetWalk uses them, with
 * RadioGroupItems, LinkedAction and ChevronButton, to find every text of a control.
 */
#include "ui/translation/ControlTexts.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "ui/translation/Translation.h"
#include "ui/translation/TranslationKeys.h"

namespace i18n {
namespace {

// A page of a tab widget lies in the tab widget's internal stack.
QTabWidget* TabWidgetOfPage(const QWidget& page) {
  // A stacked widget whose parent is not a tab widget gives none, so the pages of an ordinary
  // stacked widget keep their own captions.
  auto* stack = qobject_cast<QStackedWidget*>(page.parentWidget());
  return stack != nullptr ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

}  // namespace

QString ToQt(std::string_view text) {
  QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Pairs are replaced first, so "a\r\nb\rc" becomes "a\nb\nc" and a CRLF does not give two line
  // feeds for one break.
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

std::string FromQt(const QString& text) {
  QString result = text;
  result.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  return result.toStdString();
}

bool TranslateText(tTranslation& translation, const std::string& key, QString& text) {
  std::string value = FromQt(text);
  const bool found = translation.TranslateText(key, value);
  // The text is converted back whether or not the key was found.
  text = ToQt(value);
  return found;
}

std::optional<QString> Caption(const QWidget& control) {
  if (IsForm(control) || qobject_cast<const QDockWidget*>(&control) != nullptr) return control.windowTitle();
  // A tab page is tested before the label and button kinds, so a page's caption is its tab text
  // and not whatever the page would show itself.
  if (const QTabWidget* tabs = TabWidgetOfPage(control)) return tabs->tabText(tabs->indexOf(&control));
  if (const auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) return group->title();
  return std::nullopt;
}

void SetCaption(QWidget& control, const QString& caption) {
  if (IsForm(control) || qobject_cast<QDockWidget*>(&control) != nullptr) {
    control.setWindowTitle(caption);
  } else if (QTabWidget* tabs = TabWidgetOfPage(control)) {
    tabs->setTabText(tabs->indexOf(&control), caption);
  } else if (auto* label = qobject_cast<QLabel*>(&control)) {
    // The plain format keeps a caption that holds markup-like characters from being shown as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    button->setText(caption);
  } else if (auto* group = qobject_cast<QGroupBox*>(&control)) {
    group->setTitle(caption);
  }
}

QList<QRadioButton*> RadioGroupItems(const QGroupBox& group) {
  QList<QRadioButton*> items;
  // Only direct children count, in the order findChildren returns them; that order gives each item
  // its index in the Items[i] keys.
  for (QRadioButton* button : group.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
    if (button->objectName().isEmpty()) items << button;
  }
  return items;
}

QAction* LinkedAction(const QWidget& control) {
  const auto* button = qobject_cast<const QToolButton*>(&control);
  return button != nullptr ? button->defaultAction() : nullptr;
}

QToolButton* ChevronButton(const QWidget& toolbar) {
  if (qobject_cast<const QToolBar*>(&toolbar) == nullptr) return nullptr;
  return toolbar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
}

}  // namespace i18n
