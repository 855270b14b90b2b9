#pragma once

#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

// Widens each column whose caption or rows need more room than it has (the
// last visible rows, up to the header's precision); a column is never made
// narrower, so widths the user set stay.
inline void WidenColumnsToContent(QTreeView& view) {
  QHeaderView& header = *view.header();
  // Public as an item view's, the tree's own measure.
  const QAbstractItemView& items = view;
  for (int column = 0; column < header.count(); ++column) {
    const int needed = std::max(items.sizeHintForColumn(column), header.sectionSizeHint(column));
    if (header.sectionSize(column) < needed) header.resizeSection(column, needed);
  }
}
