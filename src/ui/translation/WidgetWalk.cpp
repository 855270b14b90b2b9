/*
 * Translates a window's texts by walking its widget tree. TranslateForm handles the window itself
 * and the actions and file dialogs it owns, then WalkControl descends through the child widgets
 * and TranslateOneControl translates each named control. Keys are the control's key plus
 * ".Caption", ".Hint", ".Items[i]", ".Column[i].Caption" or ".ChevronHint". A dynamic property set
 * by ExcludeFromTranslation keeps an object out of the walk, and every entry point does nothing
 * while no translation system exists.
 */
#include "ui/translation/WidgetWalk.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLocale>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <string>

#include "i18n/FileFilter.h"
#include "ui/translation/ControlTexts.h"
#include "ui/translation/Translation.h"
#include "ui/translation/TranslationKeys.h"

namespace {

using i18n::ControlKey;

constexpr char kExcludedProperty[] = "nolt2NotTranslated";

// An object that does not have the property reads as not excluded.
bool IsExcluded(const QObject& object) { return object.property(kExcludedProperty).toBool(); }

QString Translated(tTranslation& translation, const std::string& key, QString text) {
  i18n::TranslateText(translation, key, text);
  return text;
}

// For example, prefix "MainForm.cbMode" and index 2 give "MainForm.cbMode.Items[2]".
std::string ItemKey(const std::string& prefix, int index) { return prefix + ".Items[" + std::to_string(index) + "]"; }

// Captions that are numbers are values, not texts.
bool IsNumber(const QString& caption) {
  // Only digits and the system decimal point count: with "." as the point, "3.5" and "100" are
  // numbers, while "-1" and "1,5" are not.
  const QString separator = QLocale::system().decimalPoint();
  for (const QChar c : caption) {
    if (!c.isDigit() && QString(c) != separator) return false;
  }
  return true;
}

bool TakesCaption(const QWidget& control, const QString& caption) {
  // Captions that fail this test are not looked up at all, so they keep their text, and labels
  // keep their text format.
  return !caption.isEmpty() && caption != control.objectName() && !IsNumber(caption);
}

void TranslateAction(tTranslation& translation, QAction& action) {
  // Actions are keyed under their owning form, for example "MainForm.acRun.Caption" and
  // "MainForm.acRun.Hint".
  const std::string prefix = i18n::ComponentKey(i18n::OwnerForm(action), i18n::KeyName(action));
  const QString caption = action.text();
  action.setText(Translated(translation, prefix + ".Caption", caption));
  // A toolbar caption set to the whole caption keeps following it.
  if (action.iconText() == caption) action.setIconText(action.text());
  const QString hint = Translated(translation, prefix + ".Hint", action.statusTip());
  action.setStatusTip(hint);
  // The one hint serves both the status bar and the tool tip, and it is looked up starting from
  // the status tip.
  action.setToolTip(hint);
}

bool IsTranslatableAction(const QAction& action) {
  return i18n::HasKeyName(action) && !IsExcluded(action) && !action.text().startsWith(QLatin1String("ac"));
}

void TranslateFileDialog(tTranslation& translation, QFileDialog& dialog, const std::string& prefix) {
  dialog.setWindowTitle(Translated(translation, prefix + ".Title", dialog.windowTitle()));
  // All name filters are joined with ";;" into one text, translated under ".Filter", and handed to
  // QtFileFilters for the dialog's list.
  const QString filter = Translated(translation, prefix + ".Filter", dialog.nameFilters().join(QStringLiteral(";;")));
  dialog.setNameFilters(QtFileFilters(filter));
}

void TranslateComboItems(tTranslation& translation, QComboBox& combo, const std::string& prefix) {
  // Items are keyed by position, so inserting or reordering items moves their translations.
  for (int i = 0; i < combo.count(); ++i) combo.setItemText(i, Translated(translation, ItemKey(prefix, i), combo.itemText(i)));
}

void TranslateCaption(tTranslation& translation, QWidget& control, const std::string& prefix) {
  const auto caption = i18n::Caption(control);
  if (!caption || !TakesCaption(control, *caption)) return;
  QString translated = *caption;
  const bool found = i18n::TranslateText(translation, prefix + ".Caption", translated);
  // Group titles sit in the frame line: one space on each side.
  if (found && qobject_cast<QGroupBox*>(&control) != nullptr) {
    // The text is trimmed first, so a translation that already has spaces does not get them twice:
    // "  Options" becomes " Options ".
    translated = QLatin1Char(' ') + translated.trimmed() + QLatin1Char(' ');
  }
  // The caption is written back even when no translation was found, so a label is still switched
  // to plain text.
  i18n::SetCaption(control, translated);
}

void TranslateOneControl(tTranslation& translation, QWidget& control) {
  if (!i18n::HasKeyName(control) || IsExcluded(control)) return;
  const std::string prefix = ControlKey(control);
  if (auto* combo = qobject_cast<QComboBox*>(&control)) TranslateComboItems(translation, *combo, prefix);
  if (QAction* action = i18n::LinkedAction(control)) {
    if (IsTranslatableAction(*action)) TranslateAction(translation, *action);
    // A button bound to an action shows the action's texts, so its own caption and hint are not
    // looked up.
    return;
  }
  TranslateCaption(translation, control, prefix);
  // The tool tip is set even when no hint is found; it then keeps its earlier text.
  control.setToolTip(Translated(translation, prefix + ".Hint", control.toolTip()));
  if (auto* group = qobject_cast<QGroupBox*>(&control)) {
    const QList<QRadioButton*> items = i18n::RadioGroupItems(*group);
    // Unnamed radio buttons take the group's key with their index, as in
    // "MainForm.gbMode.Items[0]".
    for (int i = 0; i < items.size(); ++i) items[i]->setText(Translated(translation, ItemKey(prefix, i), items[i]->text()));
  }
  if (QToolButton* chevron = i18n::ChevronButton(control)) {
    chevron->setToolTip(Translated(translation, prefix + ".ChevronHint", chevron->toolTip()));
  }
}

void TranslateColumns(tTranslation& translation, QAbstractItemView& view) {
  QAbstractItemModel* model = view.model();
  // A view without a model or a usable name, or with the exclusion property, keeps its headers.
  if (model == nullptr || !i18n::HasKeyName(view) || IsExcluded(view)) return;
  const std::string prefix = ControlKey(view);
  for (int column = 0; column < model->columnCount(); ++column) {
    const QString caption = model->headerData(column, Qt::Horizontal).toString();
    const std::string key = prefix + ".Column[" + std::to_string(column) + "].Caption";
    // Column 0 of "MainForm.lvFiles" is looked up under "MainForm.lvFiles.Column[0].Caption".
    model->setHeaderData(column, Qt::Horizontal, Translated(translation, key, caption));
  }
}

bool IsListView(const QWidget& control) {
  return qobject_cast<const QTreeView*>(&control) != nullptr || qobject_cast<const QTableView*>(&control) != nullptr;
}

void WalkControl(tTranslation& translation, QWidget& control);

void WalkChildren(tTranslation& translation, QWidget& parent) {
  for (QObject* child : parent.children()) {
    // Only direct children that are widgets are walked; actions and layouts among the children are
    // skipped.
    if (auto* widget = qobject_cast<QWidget*>(child)) WalkControl(translation, *widget);
  }
}

void WalkControl(tTranslation& translation, QWidget& control) {
  // Other windows translate themselves when they are made.
  if (i18n::IsForm(control) || qobject_cast<QSplitterHandle*>(&control) != nullptr) return;
  if (i18n::LinkedAction(control) != nullptr) return;  // its texts come from the action
  if (IsListView(control)) {
    // A tree or table view gets only its column headers; its children, such as the header and the
    // viewport, are not walked.
    TranslateColumns(translation, *qobject_cast<QAbstractItemView*>(&control));
    return;
  }
  if (auto* tabs = qobject_cast<QTabWidget*>(&control)) {
    TranslateOneControl(translation, control);
    // Pages are reached through the tab widget, not through its internal stack and tab bar, which
    // are not walked.
    for (int page = 0; page < tabs->count(); ++page) WalkControl(translation, *tabs->widget(page));
    return;
  }
  // A splitter is not translated itself, but its panes are walked; its handles are skipped above.
  if (qobject_cast<QSplitter*>(&control) == nullptr) TranslateOneControl(translation, control);
  WalkChildren(translation, control);
}

}  // namespace

void TranslateForm(QWidget& form) {
  tTranslation* translation = tTranslation::Current();
  if (translation == nullptr) return;
  // The window's own title comes from its name plus ".Caption", through the same per-control step.
  TranslateOneControl(*translation, form);
  for (QAction* action : form.findChildren<QAction*>()) {
    // findChildren searches all descendants, so the owner check leaves the actions of nested
    // windows to those windows.
    if (i18n::OwnerForm(*action) == &form && IsTranslatableAction(*action)) TranslateAction(*translation, *action);
  }
  for (QFileDialog* dialog : form.findChildren<QFileDialog*>()) {
    // File dialogs are keyed under this window, as in "MainForm.OpenDialog.Title" and
    // "MainForm.OpenDialog.Filter".
    if (i18n::OwnerForm(*dialog) == &form && i18n::HasKeyName(*dialog) && !IsExcluded(*dialog)) {
      TranslateFileDialog(*translation, *dialog, i18n::ComponentKey(&form, i18n::KeyName(*dialog)));
    }
  }
  // Children are walked last; nested windows met on the way are skipped there.
  WalkChildren(*translation, form);
}

void TranslateControl(QWidget& control) {
  // One control only: its children are not walked.
  if (tTranslation* translation = tTranslation::Current()) TranslateOneControl(*translation, control);
}

void TranslateListViewColumns(QAbstractItemView& listView) {
  if (tTranslation* translation = tTranslation::Current()) TranslateColumns(*translation, listView);
}

// Only walks made after this call skip the object; texts that were already translated stay.
void ExcludeFromTranslation(QObject& object) { object.setProperty(kExcludedProperty, true); }
