/*
 * Keeps the day's periods in rows_ and edits them. Each row is a start second with an optional end
 * second. After every change the tree widget is rebuilt from rows_ by ShowRows, so a list index is
 * always a rows_ index. Fill loads rows_, the limit boxes and the end check box from the settings.
 * The buttons, keys and generation group change rows_ only through the periods helpers, and Take
 * writes everything back, stopping at the first box that is refused. The check box cbTo decides
 * whether rows carry ends, both for the pickers and for the whole list when the user clicks it.
 */
#include "ui/settings/PeriodsTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "runs/FormatText.h"
#include "ui/settings/DialogControls.h"
#include "ui/translation/ControlTexts.h"
#include "ui/translation/MessageBox.h"

using namespace dialogcontrols;
using periods::TPeriodRow;

namespace {

// Column order of a list row: start, a dash, end. kPeriodColumns is their count and gives the
// widget three columns.
enum PeriodColumn { kStart, kDash, kEnd, kPeriodColumns };
constexpr int kOneHour = 3600;

// Seconds since midnight; the division drops milliseconds, so 01:30:00.750 gives 5400.
int SecondOf(const QTimeEdit& picker) { return picker.time().msecsSinceStartOfDay() / 1000; }

void SetSecond(QTimeEdit& picker, int second) {
  // Wraps any second, negative or past midnight, into one day before showing it. For example, -1
  // becomes kSecondsPerDay - 1, the last second of the day, and kSecondsPerDay + 10 becomes 10.
  picker.setTime(QTime::fromMSecsSinceStartOfDay(((second % periods::kSecondsPerDay) + periods::kSecondsPerDay) %
                                                 periods::kSecondsPerDay * 1000));
}

// Enter and Insert in a picker, Delete in the list, press their buttons.
void PressOnKey(QWidget* widget, QKeySequence key, QPushButton* button) {
  // WidgetWithChildrenShortcut fires while focus is anywhere inside the widget, such as a picker's
  // inner editor. The shortcut is parented to the widget, so it is deleted with it.
  auto* shortcut = new QShortcut(key, widget, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
}

std::string TooManyPeriods(const TMessageTable& dialogText) {
  // The same refusal text serves adding, generating and Take, with kMostPeriods filled into the
  // table entry.
  return FormatText(dialogText[dtTooManyPeriods], {static_cast<std::int64_t>(periods::kMostPeriods)});
}

// A number box with its caption before it and its unit after it.
void AddLimitRow(QGridLayout& layout, int row, QLineEdit* box, QWidget* unit) {
  // Column 0 holds the box's caption, column 1 the box and column 2 its unit, so the three limit
  // rows line up.
  layout.addWidget(CaptionOf(*box), row, 0);
  layout.addWidget(box, row, 1);
  layout.addWidget(unit, row, 2);
}

}  // namespace

// texts_ is only a reference, so the settings texts must outlive the tab. The three sections are
// stacked top to bottom, and the stretch keeps them at the top.
TPeriodsTab::TPeriodsTab(const TSettingsTexts& texts, QWidget* parent) : QWidget(parent), texts_(texts) {
  setObjectName(QStringLiteral("TabSheet2"));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(BuildPeriodRows());
  layout->addWidget(BuildGeneration());
  layout->addLayout(BuildLimits());
  layout->addStretch(1);
  // The list starts empty with nothing selected, so Edit and Delete start disabled.
  RefreshButtons();
}

QLayout* TPeriodsTab::BuildPeriodRows() {
  // The list is read-only: rows change only through the buttons and keys below, which keeps rows_
  // and the widget in step.
  lvPeriods = new QTreeWidget(this);
  lvPeriods->setObjectName(QStringLiteral("lvPeriods"));
  lvPeriods->setColumnCount(kPeriodColumns);
  lvPeriods->setHeaderLabels({QString(), QString(), QString()});
  lvPeriods->setHeaderHidden(true);
  lvPeriods->setRootIsDecorated(false);
  lvPeriods->setSelectionMode(QAbstractItemView::SingleSelection);
  lvPeriods->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvPeriods->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvPeriods->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  dtpFrom = TimePicker(this, "dtpFrom");
  dtpTo = TimePicker(this, "dtpTo");
  btnAdd = Button(this, "btnAdd", QStringLiteral("&Добавя"));
  btnEdit = Button(this, "btnEdit", QStringLiteral("&Сменя"));
  btnDel = Button(this, "btnDel", QStringLiteral("Из&трива"));
  cbTo = new QCheckBox(QStringLiteral("Периоди с &краен час"), this);
  cbTo->setObjectName(QStringLiteral("cbTo"));

  // Selecting a row copies it into the pickers through lvPeriodsSelect.
  connect(lvPeriods, &QTreeWidget::itemSelectionChanged, this, &TPeriodsTab::lvPeriodsSelect);
  connect(btnAdd, &QPushButton::clicked, this, &TPeriodsTab::btnAddClick);
  connect(btnEdit, &QPushButton::clicked, this, &TPeriodsTab::btnEditClick);
  connect(btnDel, &QPushButton::clicked, this, &TPeriodsTab::btnDelClick);
  // toggled follows every state change, including setChecked, and only enables the end picker.
  // clicked comes only from the user and rewrites every row, so Fill, lvPeriodsSelect and
  // generation can set the box without converting rows_.
  connect(cbTo, &QCheckBox::toggled, dtpTo, &QWidget::setEnabled);
  connect(cbTo, &QCheckBox::clicked, this, &TPeriodsTab::cbToClick);
  // Delete works only while focus is in the list; in a picker it would be taken by the time
  // editor.
  PressOnKey(lvPeriods, QKeySequence(Qt::Key_Delete), btnDel);
  for (QTimeEdit* picker : {dtpFrom, dtpTo}) {
    // Return and the keypad Enter both change the selected row; Insert adds the picked period as a
    // new one.
    PressOnKey(picker, QKeySequence(Qt::Key_Return), btnEdit);
    PressOnKey(picker, QKeySequence(Qt::Key_Enter), btnEdit);
    PressOnKey(picker, QKeySequence(Qt::Key_Insert), btnAdd);
  }

  auto* pickers = new QHBoxLayout;
  pickers->addWidget(dtpFrom);
  pickers->addWidget(Label(this, "", QStringLiteral("-")));
  pickers->addWidget(dtpTo);
  auto* editing = new QVBoxLayout;
  editing->addLayout(pickers);
  editing->addWidget(cbTo);
  editing->addWidget(btnAdd);
  editing->addWidget(btnEdit);
  editing->addWidget(btnDel);
  editing->addStretch(1);
  auto* rows = new QGridLayout;
  // The caption sits above the list in column 0. The editing controls sit in column 1 beside the
  // list, and only column 0 widens with the tab.
  rows->addWidget(Label(this, "Label2", QStringLiteral("Пе&риоди:"), lvPeriods), 0, 0);
  rows->addWidget(lvPeriods, 1, 0);
  rows->addLayout(editing, 1, 1);
  rows->setColumnStretch(0, 1);
  return rows;
}

// Begin and end bound the generated starts. The starts are spaced either by the interval picker or
// by the count box, as the radio buttons choose, and each radio enables its own input.
QWidget* TPeriodsTab::BuildGeneration() {
  auto* group = new QGroupBox(this);
  group->setObjectName(QStringLiteral("GroupBox3"));
  dtpBegin = TimePicker(group, "dtpBegin");
  dtpBegin->setTime(QTime(0, 0, 0));
  dtpEnd = TimePicker(group, "dtpEnd");
  dtpEnd->setTime(QTime(23, 59, 59));
  rbIntervals = new QRadioButton(QStringLiteral("През интерва&л:"), group);
  rbIntervals->setObjectName(QStringLiteral("rbIntervals"));
  rbIntervals->setChecked(true);
  dtpInterval = TimePicker(group, "dtpInterval");
  dtpInterval->setTime(QTime(1, 0, 0));
  rbPeriods = new QRadioButton(QStringLiteral("&Брой периоди:"), group);
  rbPeriods->setObjectName(QStringLiteral("rbPeriods"));
  edPeriods = new QLineEdit(group);
  edPeriods->setObjectName(QStringLiteral("edPeriods"));
  // toggled only fires on a change, so the count box's first state is set by hand to match the
  // checked interval radio.
  edPeriods->setEnabled(false);
  auto* generate = Button(group, "BitBtn6", QStringLiteral("&Автоматично генериране на периоди"));
  connect(rbIntervals, &QRadioButton::toggled, dtpInterval, &QWidget::setEnabled);
  connect(rbPeriods, &QRadioButton::toggled, edPeriods, &QWidget::setEnabled);
  connect(generate, &QPushButton::clicked, this, &TPeriodsTab::BitBtn6Click);

  auto* layout = new QGridLayout(group);
  auto* span = new QHBoxLayout;
  span->addWidget(dtpBegin);
  span->addWidget(Label(group, "", QStringLiteral("-")));
  span->addWidget(dtpEnd);
  span->addStretch(1);
  layout->addLayout(span, 0, 0, 1, 2);
  layout->addWidget(rbIntervals, 1, 0);
  layout->addWidget(dtpInterval, 1, 1);
  layout->addWidget(rbPeriods, 2, 0);
  layout->addWidget(edPeriods, 2, 1);
  layout->addWidget(generate, 3, 0, 1, 2);
  return group;
}

// Three whole-number boxes with their units. The last box's unit is picked in ComboBox1.
QLayout* TPeriodsTab::BuildLimits() {
  LabeledEdit1 = LabelledBox(this, "LabeledEdit1", QStringLiteral("&Изчакване:"));
  LabeledEdit3 = LabelledBox(this, "LabeledEdit3", QStringLiteral("Пр&едоставен лимит:"));
  LabeledEdit4 = LabelledBox(this, "LabeledEdit4", QStringLiteral("&Очаквано нарастване: "));
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  // An item's index is what GrowthUnit stores, so this order must match the settings.
  ComboBox1->addItems({QStringLiteral("%"), QStringLiteral("bytes"), QStringLiteral("KB"), QStringLiteral("MB")});
  auto* layout = new QGridLayout;
  AddLimitRow(*layout, 0, LabeledEdit1, Label(this, "Label4", QStringLiteral("sec")));
  AddLimitRow(*layout, 1, LabeledEdit3, Label(this, "Label5", QStringLiteral("MB")));
  AddLimitRow(*layout, 2, LabeledEdit4, ComboBox1);
  layout->setColumnStretch(3, 1);
  return layout;
}

// The pickers are reset first, so a list with no rows still offers a sensible period starting now.
void TPeriodsTab::Fill(const ArchiverSettings& settings) {
  ResetPickers();
  cbTo->setChecked(settings.PeriodsHaveEnd);
  // Set explicitly because toggled is not emitted when the box already had this state.
  dtpTo->setEnabled(settings.PeriodsHaveEnd);
  rows_ = periods::RowsOf(settings.Periods, settings.PeriodsHaveEnd);
  ShowRows();
  LabeledEdit1->setText(QString::number(settings.WaitSeconds));
  LabeledEdit3->setText(QString::number(settings.SpaceAllowanceMB));
  LabeledEdit4->setText(QString::number(settings.GrowthValue));
  // An out-of-range stored unit shows no selection (-1), and Take then leaves GrowthUnit
  // unchanged.
  ComboBox1->setCurrentIndex(settings.GrowthUnit >= 0 && settings.GrowthUnit < ComboBox1->count() ? settings.GrowthUnit
                                                                                                 : -1);
}

// From is now; to is an hour later and wraps past midnight. At 23:30:00 the pickers show 23:30:00
// and 00:30:00.
void TPeriodsTab::ResetPickers() {
  const int now = QTime::currentTime().msecsSinceStartOfDay() / 1000;
  SetSecond(*dtpFrom, now);
  SetSecond(*dtpTo, now + kOneHour);
}

void TPeriodsTab::ShowRows() {
  // Clearing drops the selection, so RefreshButtons at the end disables Edit and Delete until a
  // row is selected again.
  lvPeriods->clear();
  QList<QTreeWidgetItem*> items;
  for (const TPeriodRow& row : rows_) {
    QStringList texts{QString::fromStdString(periods::TimeText(row.From))};
    // A row without an end fills only the first column.
    if (row.To) texts << QStringLiteral("-") << QString::fromStdString(periods::TimeText(*row.To));
    items << new QTreeWidgetItem(texts);
  }
  lvPeriods->addTopLevelItems(items);
  RefreshButtons();
}

// Single selection leaves at most one item. Because ShowRows adds the items in rows_ order, its
// top-level index is the rows_ index.
std::optional<std::size_t> TPeriodsTab::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = lvPeriods->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return static_cast<std::size_t>(lvPeriods->indexOfTopLevelItem(selected.front()));
}

void TPeriodsTab::SelectRow(std::size_t row) {
  // In single-selection mode this also selects the item, so lvPeriodsSelect refreshes the buttons
  // and the pickers.
  lvPeriods->setCurrentItem(lvPeriods->topLevelItem(static_cast<int>(row)));
}

void TPeriodsTab::SelectFirstRow() {
  if (!rows_.empty()) SelectRow(0);
  RefreshButtons();
}

void TPeriodsTab::RefreshButtons() {
  // Edit and Delete both need a selected row and nothing else.
  btnEdit->setEnabled(SelectedRow().has_value());
  btnDel->setEnabled(SelectedRow().has_value());
}

void TPeriodsTab::lvPeriodsSelect() {
  RefreshButtons();
  const auto selected = SelectedRow();
  if (!selected) return;
  const TPeriodRow& row = rows_[*selected];
  // A row without an end leaves the end picker as it was; only the check box shows that it has
  // none.
  SetSecond(*dtpFrom, row.From);
  if (row.To) SetSecond(*dtpTo, *row.To);
  // The rows and the box agree; only the picker's state follows.
  cbTo->setChecked(row.To.has_value());
}

// Without ends, the end picker is moved one second past the start to show that. A start of
// 08:00:00 makes it show 08:00:01, and the returned row has no end.
TPeriodRow TPeriodsTab::PickedPeriod() {
  if (!cbTo->isChecked()) {
    SetSecond(*dtpTo, SecondOf(*dtpFrom) + 1);
    return {SecondOf(*dtpFrom), std::nullopt};
  }
  return {SecondOf(*dtpFrom), SecondOf(*dtpTo)};
}

bool TPeriodsTab::RefusedForOverlap(const TPeriodRow& period, std::optional<std::size_t> editedRow) {
  // Add passes no row and Edit passes the selected index; the end mode of the check box is passed
  // along with the rows.
  if (!periods::Overlaps(rows_, period, editedRow, cbTo->isChecked())) return false;
  ShowMessageBox(this, QMessageBox::Warning, i18n::ToQt(texts_.InfoText[itPeriodsOverlap]));
  return true;
}

bool TPeriodsTab::RefusedAsTooMany(std::size_t rows) {
  // rows is the count the list would have after the change: with kMostPeriods rows already, Add
  // asks about kMostPeriods + 1 and is refused.
  if (rows <= periods::kMostPeriods) return false;
  ShowMessageBox(this, QMessageBox::Warning,
                 i18n::ToQt(TooManyPeriods(texts_.DialogText)));
  return true;
}

void TPeriodsTab::btnAddClick() {
  // The count is checked before the pickers are read, since PickedPeriod may move the end picker.
  if (RefusedAsTooMany(rows_.size() + 1)) return;
  const TPeriodRow period = PickedPeriod();
  if (RefusedForOverlap(period, std::nullopt)) return;
  periods::InsertSorted(rows_, period);
  ShowRows();
  // Focus goes to the list, where Delete works and arrow keys walk the rows.
  lvPeriods->setFocus();
}

void TPeriodsTab::btnEditClick() {
  // Edit has no count check: it removes one row and inserts one, so the count stays the same.
  const TPeriodRow period = PickedPeriod();
  const auto selected = SelectedRow();
  if (!selected || RefusedForOverlap(period, selected)) return;
  // The old row goes first and the new one is inserted in sorted order, so a changed start can
  // move the row elsewhere in the list.
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*selected));
  periods::InsertSorted(rows_, period);
  ShowRows();
  // The new row is found again by value, because sorting may have moved it, and selected so the
  // pickers show it.
  const auto changed = std::find(rows_.begin(), rows_.end(), period);
  SelectRow(static_cast<std::size_t>(changed - rows_.begin()));
  lvPeriods->setFocus();
}

void TPeriodsTab::btnDelClick() {
  const auto selected = SelectedRow();
  if (!selected) return;
  // RowDeletionQuestion makes the confirmation, which is asked here at once; declining leaves the
  // list untouched.
  if (!RowDeletionQuestion(this, texts_.InfoText)()) return;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*selected));
  ShowRows();
  // With no rows left the pickers go back to now; otherwise the first row is selected and its
  // times are shown.
  if (rows_.empty()) {
    ResetPickers();
  } else {
    SelectRow(0);
    lvPeriods->setFocus();
  }
}

void TPeriodsTab::cbToClick() {
  // Runs only on the user's click and converts every row: checking derives an end for each row,
  // and unchecking drops all ends.
  rows_ = cbTo->isChecked() ? periods::WithDerivedEnds(rows_) : periods::WithoutEnds(rows_);
  ShowRows();
  if (!rows_.empty()) {
    SelectRow(0);
    lvPeriods->setFocus();
  }
}

// Checks the generation inputs in order and shows at most one refusal. It returns no starts when
// any input is refused.
std::optional<std::vector<int>> TPeriodsTab::GeneratedStarts() {
  const int begin = SecondOf(*dtpBegin);
  const int end = SecondOf(*dtpEnd);
  std::string refusal;
  std::optional<std::vector<int>> starts;
  // An end before the begin is refused before the interval or count is looked at.
  if (end < begin) {
    refusal = texts_.DialogText[dtEndBeforeBegin];
  } else if (rbIntervals->isChecked()) {
    const int interval = SecondOf(*dtpInterval);
    if (interval == 0) {
      refusal = texts_.DialogText[dtZeroInterval];
    } else if (static_cast<std::size_t>((end - begin) / interval) + 1 > periods::kMostPeriods) {
      refusal = TooManyPeriods(texts_.DialogText);
    } else {
      starts = periods::StartsByInterval(begin, end, interval);
    }
  } else {
    // Fewer seconds than periods would give two periods one start.
    const int most = std::clamp(end - begin, 1, static_cast<int>(periods::kMostPeriods));
    // most caps the count at the span in seconds, at least 1 and at most kMostPeriods. For
    // 10:00:00 to 10:00:05 most is 5, so a count of 6 is refused with a message naming 5. An equal
    // begin and end gives a span of 0, so most is still 1.
    int count = 0;
    // TakeWholeNumber returns a problem when the text is not a whole number, and that also leads
    // to this refusal.
    if (TakeWholeNumber(*edPeriods, texts_.DialogText, count) || count < 1 || count > most) {
      refusal = FormatText(texts_.DialogText[dtPeriodCount], {std::int64_t{most}});
    } else {
      starts = periods::StartsByCount(begin, end, count);
    }
  }
  // An empty refusal means the inputs were accepted, so no message is shown.
  if (!refusal.empty()) ShowMessageBox(this, QMessageBox::Warning, i18n::ToQt(refusal));
  return starts;
}

// Replaces all rows with the generated starts. The default answer to the question is No, so
// pressing Enter keeps the old list.
void TPeriodsTab::BitBtn6Click() {
  const auto starts = GeneratedStarts();
  if (!starts) return;
  // The periods the user made by hand would be lost without a word.
  if (!rows_.empty() &&
      ShowMessageBox(this, QMessageBox::Question,
                     i18n::ToQt(FormatText(texts_.DialogText[dtReplacePeriods], {static_cast<std::int64_t>(rows_.size())})),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
    return;
  }
  // Generated rows have no ends. setChecked fires toggled, which disables the end picker, but not
  // clicked, so rows_ is not converted.
  cbTo->setChecked(false);
  rows_.clear();
  for (const int start : *starts) rows_.push_back({start, std::nullopt});
  ShowRows();
}

// The boxes are taken in order and the first refusal is returned. Values taken before a refusal
// are already written into choice.Settings.
std::optional<TBoxProblem> TPeriodsTab::Take(TSettingsChoice& choice) const {
  ArchiverSettings& settings = choice.Settings;
  for (const auto& [box, target] : {std::pair{LabeledEdit1, &settings.WaitSeconds},
                                    std::pair{LabeledEdit3, &settings.SpaceAllowanceMB},
                                    std::pair{LabeledEdit4, &settings.GrowthValue}}) {
    if (auto problem = TakeWholeNumber(*box, texts_.DialogText, *target)) return problem;
  }
  // No selection (-1) keeps the unit already in the settings.
  if (ComboBox1->currentIndex() >= 0) settings.GrowthUnit = ComboBox1->currentIndex();
  // More than the dialog makes came from an older settings file.
  if (rows_.size() > periods::kMostPeriods) {
    return TBoxProblem{lvPeriods,
                       TooManyPeriods(texts_.DialogText)};
  }
  settings.PeriodsHaveEnd = cbTo->isChecked();
  // rows_ is converted back with the end mode now in the check box.
  settings.Periods = periods::PeriodsOf(rows_, settings.PeriodsHaveEnd);
  return std::nullopt;
}
