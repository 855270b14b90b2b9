/*
 * Builds a list widget, its text box and five buttons on the parent, and wires them so that rows
 * are entered only through the box. Clicking a row copies it into the box, and Change, Add, Delete
 * and the moves act on the current row. Row clicks and the three edit handlers end in
 * RefreshButtons, and selection and text changes reach it through signals, so the edit buttons'
 * enabled state follows the box and the selection.
 */
#include "ui/settings/ListEditor.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>

#include "ui/settings/DialogControls.h"
#include "ui/settings/SettingsChecks.h"

namespace {

// The object names are read as Latin-1. The braced list fills TControls field by field, so its
// order must match the struct's.
TListEditor::TControls MakeControls(QWidget* parent, const TListEditor::TNames& names) {
  using namespace dialogcontrols;
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(names.List));
  // Only one row can be selected, because Change, Delete and the moves each act on a single
  // current row.
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(names.Box));
  return {list,
          box,
          Button(parent, names.Change, QStringLiteral("&Сменя")),
          Button(parent, names.Add, QStringLiteral("&Добавя")),
          Button(parent, names.Delete, QStringLiteral("Из&трива")),
          ImageButton(parent, names.MoveUp, QStyle::SP_ArrowUp, QStringLiteral("Премества нагоре")),
          ImageButton(parent, names.MoveDown, QStyle::SP_ArrowDown, QStringLiteral("Премества надолу"))};
}

}  // namespace

TListEditor::TListEditor(QWidget* parent, const TNames& names, TBehaviour behaviour)
    : QObject(parent), c_(MakeControls(parent, names)), behaviour_(std::move(behaviour)) {
  connect(c_.List, &QListWidget::itemClicked, this, &TListEditor::RowClicked);
  connect(c_.List, &QListWidget::itemSelectionChanged, this, &TListEditor::RefreshButtons);
  connect(c_.Box, &QLineEdit::textChanged, this, &TListEditor::RefreshButtons);
  connect(c_.Change, &QAbstractButton::clicked, this, &TListEditor::ChangeClicked);
  connect(c_.Add, &QAbstractButton::clicked, this, &TListEditor::AddClicked);
  connect(c_.Delete, &QAbstractButton::clicked, this, &TListEditor::DeleteClicked);
  connect(c_.MoveUp, &QAbstractButton::clicked, this, [this] { Move(-1); });
  connect(c_.MoveDown, &QAbstractButton::clicked, this, [this] { Move(1); });
  // Sets the starting state: with an empty box and an empty list, Change, Add and Delete all start
  // disabled.
  RefreshButtons();
}

QBoxLayout* TListEditor::MoveColumn() const {
  auto* column = new QVBoxLayout;
  column->addWidget(c_.MoveUp);
  column->addWidget(c_.MoveDown);
  column->addStretch(1);
  return column;
}

QBoxLayout* TListEditor::EditRow() const {
  auto* row = new QHBoxLayout;
  row->addWidget(c_.Change);
  row->addWidget(c_.Add);
  row->addWidget(c_.Delete);
  row->addStretch(1);
  return row;
}

void TListEditor::SetRows(const std::vector<std::string>& rows) {
  c_.List->clear();
  for (const std::string& row : rows) c_.List->addItem(QString::fromStdString(row));
  RefreshButtons();
}

std::vector<std::string> TListEditor::Rows() const {
  std::vector<std::string> rows;
  for (int i = 0; i < c_.List->count(); ++i) rows.push_back(c_.List->item(i)->text().toStdString());
  return rows;
}

bool TListEditor::BoxHoldsARow() const {
  // Refuses an empty text and any text with a line break, e.g. "a\nb", which would become two rows
  // in the list file.
  return !c_.Box->text().isEmpty() && !checks::HasLineBreak(c_.Box->text().toStdString());
}

void TListEditor::RefreshButtons() {
  // A row can stay current after its selection is cleared, so both the current item and its
  // selected state are checked.
  const bool selected = c_.List->currentItem() != nullptr && c_.List->currentItem()->isSelected();
  c_.Change->setEnabled(BoxHoldsARow() && selected);
  c_.Add->setEnabled(BoxHoldsARow());
  c_.Delete->setEnabled(selected);
}

void TListEditor::RowClicked() {
  if (const QListWidgetItem* row = c_.List->currentItem()) c_.Box->setText(row->text());
  RefreshButtons();
}

void TListEditor::ChangeClicked() {
  QListWidgetItem* row = c_.List->currentItem();
  if (row == nullptr || !BoxHoldsARow()) return;
  row->setText(c_.Box->text());
  RefreshButtons();
}

void TListEditor::AddClicked() {
  if (!BoxHoldsARow()) return;
  c_.List->addItem(c_.Box->text());
  // Duplicates are not rejected; with AddEmptiesBox false the text stays in the box, so pressing
  // Add again adds the same row again.
  if (behaviour_.AddEmptiesBox) c_.Box->clear();
  RefreshButtons();
}

void TListEditor::DeleteClicked() {
  const int row = c_.List->currentRow();
  // ConfirmDelete is called only when a row is current. It must be set, since calling an empty
  // std::function throws bad_function_call.
  if (row < 0 || !behaviour_.ConfirmDelete()) return;
  // takeItem detaches the item from the list, so it is deleted here. When DeleteCopiesNextRow is
  // set, whichever row the list makes current afterwards is copied into the box.
  delete c_.List->takeItem(row);
  if (behaviour_.DeleteCopiesNextRow) {
    if (const QListWidgetItem* next = c_.List->currentItem()) c_.Box->setText(next->text());
  }
  RefreshButtons();
}

void TListEditor::Move(int offset) {
  const int row = c_.List->currentRow();
  const int target = row + offset;
  // Does nothing with no current row or at either end, e.g. Move(-1) on row 0 gives target -1 and
  // returns.
  if (row < 0 || target < 0 || target >= c_.List->count()) return;
  QListWidgetItem* item = c_.List->takeItem(row);
  c_.List->insertItem(target, item);
  // The moved row becomes current at its new place, so pressing the button again keeps moving the
  // same row.
  c_.List->setCurrentRow(target);
}
