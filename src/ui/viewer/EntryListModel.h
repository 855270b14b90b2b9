#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "runs/LocaleFormat.h"

// One entry of an archive as the list shows it.
struct TEntryRow {
  QString Name;
  std::uint64_t FullSize = 0;
  std::optional<std::uint64_t> PackedSize;  // a 7z listing has none
  QString Method;
  std::size_t ArchiveIndex = 0;  // the entry's number in the archive
  TDateTime Modified = 0;        // 0: the archive keeps no time
};

// The rows of "ListView1": full name, full size, packed size, percentage,
// method and the time the entry was last changed. The rows are sorted once, when they are set; the numbers are
// written out only for the rows that are shown.
class TEntryListModel : public QAbstractTableModel {
 public:
  enum Column { kName, kFullSize, kPackedSize, kPercent, kMethod, kModified, kColumnCount };

  explicit TEntryListModel(const ILocaleFormat& locale, QObject* parent = nullptr);

  // Replaces the rows, sorted by name in the user's language without regard
  // to letter case; equal names keep their order. The sort calls
  // processMessages as it goes.
  void SetRows(std::vector<TEntryRow> rows, const std::function<void()>& processMessages = {});
  const TEntryRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

  // The first row at or after from whose name contains the text when the
  // letters A to Z are taken without regard to case (other letters must
  // match exactly). An empty text is in no name.
  std::optional<int> FindName(const QString& text, int from) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

 private:
  QString CellText(const TEntryRow& row, int column) const;

  const ILocaleFormat& locale_;
  QStringList captions_;
  std::vector<TEntryRow> rows_;
};
