#pragma once

#include <QTreeWidget>
#include <optional>
#include <vector>

// One row of the archive list as it is shown.
struct TArchiveListRow {
  QString Name;
  QString Length;
  QString Created;
  QString Taking;
  bool ErrorImage = false;  // a log without archive, or an unfinished run
};

// "ListView1": the catalogue as a read-only report with whole-row selection.
class TArchiveList : public QTreeWidget {
  Q_OBJECT

 public:
  static const std::vector<int>& DesignedColumnWidths();

  explicit TArchiveList(QWidget* parent = nullptr);

  // Rebuilds every row and selects one, scrolled into view.
  void Fill(const std::vector<TArchiveListRow>& rows, std::optional<std::size_t> selected);
  std::optional<std::size_t> SelectedIndex() const;
  void SelectIndex(std::size_t index);

  std::vector<int> ColumnWidths() const;
  void SetColumnWidths(const std::vector<int>& widths);
};
