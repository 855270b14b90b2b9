// The viewer's commands: searches in the log and in the list, and saving the
// list of entries.
#include <QFileDialog>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QSaveFile>
#include <QTreeView>

#include "i18n/FileFilter.h"
#include "ui/translation/MessageBox.h"
#include "ui/viewer/EntryListModel.h"
#include "ui/viewer/LogView.h"
#include "ui/viewer/ViewerForm.h"

void TForm4::FindError() {
  searchPosition_ = 0;
  FindNextError();
}

void TForm4::FindNextError() {
  auto hit = richEdit1_->MarkerFrom(searchPosition_);
  if (!hit && searchPosition_ > 0) {
    searchPosition_ = 0;
    hit = richEdit1_->MarkerFrom(searchPosition_);
  }
  if (!hit) return;
  searchPosition_ = hit->Position + 1;
  richEdit1_->PutCaret(hit->Position + kMarkerWordOffset);
}

void TForm4::FindFile() {
  bool confirmed = false;
  const QString text = QInputDialog::getText(this, Text(vtSearchTitle), Text(vtSearchPrompt), QLineEdit::Normal,
                                             searchText_, &confirmed);
  if (!confirmed) return;
  searchText_ = text;
  if (const auto row = entries_->FindName(searchText_, 0)) {
    SelectRow(*row);
  } else {
    ShowMessageBox(this, QMessageBox::Information, Text(vtFileNotFound));
  }
}

void TForm4::FindNext() {
  if (searchText_.isEmpty()) return;
  if (const auto row = entries_->FindName(searchText_, searchPosition_)) {
    SelectRow(*row);
  } else {
    ShowMessageBox(this, QMessageBox::Information, Text(vtNoMoreFiles));
  }
}

void TForm4::SelectRow(int row) {
  const QModelIndex index = entries_->index(row, TEntryListModel::kName);
  // The view would read a Ctrl still held for the shortcut as a wish to add
  // the row; a search moves the selection, so Extract takes only the match.
  listView1_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  listView1_->scrollTo(index);
  searchPosition_ = row + 1;
}

void TForm4::SaveToFile() {
  const QString path = QFileDialog::getSaveFileName(this, {}, {}, QtFileFilters(saveFilter_).join(QStringLiteral(";;")));
  if (path.isEmpty()) return;
  QByteArray content;
  for (int row = 0; row < entries_->rowCount(); ++row) {
    content += entries_->Row(row).Name.toUtf8();
    content += "\r\n";
  }
  // The chosen file is replaced only by a complete list.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
    ShowMessageBox(this, QMessageBox::Warning, Text(vtFileNotSaved, path.toStdString(), file.errorString().toStdString()));
  }
}
