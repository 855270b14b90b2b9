/*
 * Shows the catalogue as a four-column read-only list with a fixed header. Fill rebuilds every row
 * from ready-made strings and restores a selection by position. SelectedIndex and SelectIndex
 * translate between the selection and row positions. ColumnWidths and SetColumnWidths read and
 * apply widths in column order, so a caller can store and restore them.
 */
#include "app/ArchiveList.h"

#include <QHeaderView>

#include "app/ProgramIcons.h"
#include "ui/FitColumns.h"

namespace {

// The order matches the header labels and the designed widths, and kColumnCount is 4.
enum Column { kName, kLength, kCreated, kTaking, kColumnCount };

}  // namespace

const std::vector<int>& TArchiveList::DesignedColumnWidths() {
  // One width per column, in Column order.
  static const std::vector<int> widths{120, 70, 120, 70};
  return widths;
}

TArchiveList::TArchiveList(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("ListView1"));
  setColumnCount(kColumnCount);
  setHeaderLabels({QStringLiteral("Име на архива"), QStringLiteral("Дължина"), QStringLiteral("Създаден на"),
                   QStringLiteral("За време")});
  headerItem()->setTextAlignment(kLength, Qt::AlignRight | Qt::AlignVCenter);
  // Clicking, moving and stretching are off, so columns stay in Column order and the widths keep
  // their meaning.
  header()->setSectionsClickable(false);
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(false);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  SetColumnWidths(DesignedColumnWidths());
}

void TArchiveList::Fill(const std::vector<TArchiveListRow>& rows, std::optional<std::size_t> selected) {
  // Repainting is held off while rows are rebuilt and resized, and turned back on at the end.
  setUpdatesEnabled(false);
  clear();
  const QIcon archiveImage = NamedIcon(QStringLiteral("archive"));
  const QIcon errorImage = NamedIcon(QStringLiteral("logerror"));
  for (const TArchiveListRow& row : rows) {
    // Giving this as parent makes the item a top-level row owned by the tree, and clear() deletes
    // it on the next Fill.
    auto* item = new QTreeWidgetItem(this, {row.Name, row.Length, row.Created, row.Taking});
    item->setIcon(kName, row.ErrorImage ? errorImage : archiveImage);
    item->setTextAlignment(kLength, Qt::AlignRight | Qt::AlignVCenter);
  }
  // An out-of-range index selects nothing. For example, with 3 rows, selected 3 leaves the list
  // without a selection.
  if (selected && *selected < rows.size()) SelectIndex(*selected);
  // Dates and sizes differ in length from locale to locale.
  WidenColumnsToContent(*this);
  setUpdatesEnabled(true);
}

std::optional<std::size_t> TArchiveList::SelectedIndex() const {
  const QList<QTreeWidgetItem*> items = selectedItems();
  if (items.isEmpty()) return std::nullopt;
  // Single selection means at most one item, so the first is the selected row's position.
  return static_cast<std::size_t>(indexOfTopLevelItem(items.front()));
}

void TArchiveList::SelectIndex(std::size_t index) {
  QTreeWidgetItem* item = topLevelItem(static_cast<int>(index));
  setCurrentItem(item);
  scrollToItem(item);
}

std::vector<int> TArchiveList::ColumnWidths() const {
  std::vector<int> widths;
  for (int column = 0; column < columnCount(); ++column) widths.push_back(columnWidth(column));
  return widths;
}

void TArchiveList::SetColumnWidths(const std::vector<int>& widths) {
  // Stops at the shorter of the two counts. For example, two widths set only the name and length
  // columns.
  for (int column = 0; column < columnCount() && column < static_cast<int>(widths.size()); ++column) {
    setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
  }
}
