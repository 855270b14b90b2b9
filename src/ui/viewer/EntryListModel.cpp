/*
 * Holds the archive entries in a flat table model. SetRows sorts the rows once by name through
 * OrderOfNames and installs them with one model reset. data and CellText format a cell only when a
 * view asks for it. The column captions are kept in a list that setHeaderData can replace.
 * FindName searches the sorted rows for a substring, ignoring case only for the letters A to Z.
 */
#include "ui/viewer/EntryListModel.h"

#include <algorithm>
#include <cstdio>

#include "ui/viewer/NameOrder.h"

namespace {

// Shown in the packed-size and percentage cells when an entry has no packed size.
const QString kNoValue = QStringLiteral("-");

// Only a to z are changed, so any other letter must match exactly in FindName.
QString UpperLatin(QString text) {
  for (QChar& c : text) {
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  }
  return text;
}

QString PercentText(std::uint64_t packed, std::uint64_t full, const std::string& decimalSeparator) {
  char text[64];
  // "%.1f" always writes a '.', and the locale's separator is put in afterwards. Example: 1,500 of
  // 4,000 gives "37.5", which becomes "37,5" with a comma separator. The caller makes sure full is
  // not 0.
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(packed) * 100.0 / static_cast<double>(full));
  QString result = QString::fromLatin1(text);
  return result.replace(QLatin1Char('.'), QString::fromStdString(decimalSeparator));
}

}  // namespace

TEntryListModel::TEntryListModel(const ILocaleFormat& locale, QObject* parent)
    : QAbstractTableModel(parent),
      locale_(locale),
      captions_({QStringLiteral("Пълно име на файла"), QStringLiteral("Пълен размер"), QStringLiteral("Пакетиран"),
                 QStringLiteral("%"), QStringLiteral("Метод"), QStringLiteral("Променен")}) {}

void TEntryListModel::SetRows(std::vector<TEntryRow> rows, const std::function<void()>& processMessages) {
  // The order is computed before anything moves, because the name lookup reads rows while it
  // sorts.
  const std::vector<std::size_t> order = OrderOfNames(
      rows.size(), [&rows](std::size_t row) -> const QString& { return rows[row].Name; }, processMessages);
  std::vector<TEntryRow> sorted;
  sorted.reserve(rows.size());
  // The rows are moved in sorted order, so no name is copied.
  for (const std::size_t index : order) sorted.push_back(std::move(rows[index]));

  // The new rows are installed inside one reset, so views never see a half-filled list.
  beginResetModel();
  rows_ = std::move(sorted);
  endResetModel();
}

std::optional<int> TEntryListModel::FindName(const QString& text, int from) const {
  if (text.isEmpty()) return std::nullopt;
  const QString wanted = UpperLatin(text);
  // A negative from starts at row 0, and a from past the last row finds nothing. Each row's name
  // is converted again on every call.
  for (int row = std::max(from, 0); row < rowCount(); ++row) {
    if (UpperLatin(rows_[static_cast<std::size_t>(row)].Name).contains(wanted)) return row;
  }
  return std::nullopt;
}

int TEntryListModel::rowCount(const QModelIndex& parent) const {
  // The model is a flat table: any valid parent has no rows or columns.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TEntryListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant TEntryListModel::data(const QModelIndex& index, int role) const {
  // An index past the last row gives an empty value instead of an out-of-range access in Row.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) return CellText(Row(index.row()), index.column());
  if (role == Qt::TextAlignmentRole) {
    const bool number = index.column() == kFullSize || index.column() == kPackedSize || index.column() == kPercent;
    // The two size columns and the percentage are right-aligned; the other columns are
    // left-aligned.
    return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
  }
  return {};
}

QString TEntryListModel::CellText(const TEntryRow& row, int column) const {
  switch (column) {
    case kName:
      return row.Name;
    case kFullSize:
      return QString::fromStdString(FormatWholeNumber(locale_, row.FullSize));
    case kPackedSize:
      return row.PackedSize ? QString::fromStdString(FormatWholeNumber(locale_, *row.PackedSize)) : kNoValue;
    case kPercent:
      // The percentage needs both a packed size and a non-zero full size, which also rules out
      // division by zero. Example: packed 0 of 0 shows "-".
      if (!row.PackedSize || row.FullSize == 0) return kNoValue;
      return PercentText(*row.PackedSize, row.FullSize, locale_.DecimalSeparator());
    case kMethod:
      return row.Method;
    case kModified:
      // A time of 0 leaves the cell empty rather than showing "-".
      return row.Modified != 0 ? QString::fromStdString(FormatDateTime(locale_, row.Modified)) : QString();
    default:
      return {};
  }
}

QVariant TEntryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= captions_.size()) return {};
  if (role == Qt::DisplayRole) return captions_[section];
  // Headers follow the cells: only the full size, packed size and percentage captions are
  // right-aligned.
  if (role == Qt::TextAlignmentRole && section != kName && section != kMethod && section != kModified) {
    return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignRight);
  }
  return {};
}

bool TEntryListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= captions_.size() ||
      (role != Qt::EditRole && role != Qt::DisplayRole)) {
    return false;
  }
  // The caption is replaced and headerDataChanged is emitted, so the view repaints that section.
  captions_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}
