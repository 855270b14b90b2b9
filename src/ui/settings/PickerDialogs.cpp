/*
 * Holds three Qt file dialogs for the settings dialog: one for a file, one for a file or folder,
 * and one for a folder. Each is made on first use by MakeDialog and then reused, so it keeps its
 * state between uses. Chosen opens the dialog modally at the given folder with the proposed name
 * and returns the first selected path. The file-or-folder dialog uses a subclass whose accept lets
 * a single selected folder close the dialog as chosen.
 */
#include "ui/settings/PickerDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTreeView>

#include "i18n/FileFilter.h"
#include "ui/FitColumns.h"
#include "ui/translation/TranslateTexts.h"

namespace {

// Open on a selected folder chooses it; a double click still enters it.
class TFileOrFolderDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

 protected:
  void accept() override {
    const QStringList chosen = selectedFiles();
    // Only a single selection that is a folder bypasses QFileDialog::accept, which would enter the
    // folder; QDialog::accept closes as Accepted with the folder still in selectedFiles.
    if (chosen.size() == 1 && QFileInfo(chosen.front()).isDir()) {
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }
};

// Dialog lets the file-or-folder picker use the subclass. The dialog is parented to owner, which
// deletes it. Its title and filter are translated under the keys name + ".Title" and name +
// ".Filter".
template <class Dialog = QFileDialog>
QFileDialog* MakeDialog(QWidget& owner, const char* name, QString title, QString filter) {
  const std::string key = name;
  TranslateVariable(&owner, key + ".Title", title);
  QFileDialog* dialog = new Dialog(&owner, title);
  dialog->setObjectName(QString::fromLatin1(name));
  // Qt's own dialog: it works without a desktop session.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  if (!filter.isEmpty()) {
    TranslateVariable(&owner, key + ".Filter", filter);
    dialog->setNameFilters(QtFileFilters(filter));
  }
  // Qt's file list keeps fixed widths for its size and date columns; the
  // dates of this locale may need more.
  auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = dialog->findChild<QFileSystemModel*>();
  if (files != nullptr && model != nullptr) {
    // The model fills folders asynchronously, so the columns are widened again after each folder
    // loads.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, files, [files] { WidenColumnsToContent(*files); });
  }
  return dialog;
}

std::optional<QString> Chosen(QFileDialog& dialog, const QString& folder, const QString& name) {
  dialog.setDirectory(folder);
  dialog.selectFile(name);
  // Cancel, or an accept with nothing selected, gives no path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

}  // namespace

std::optional<QString> TPickerDialogs::PickFile(const QString& title, const QString& folder, const QString& name) {
  QFileDialog& dialog = OpenDialog1();
  if (!title.isEmpty()) dialog.setWindowTitle(title);
  return Chosen(dialog, folder, name);
}

std::optional<QString> TPickerDialogs::PickFileOrFolder(const QString& title, const QString& folder,
                                                        const QString& name) {
  if (sourceDialog_ == nullptr) {
    sourceDialog_ = MakeDialog<TFileOrFolderDialog>(owner_, "SourceDialog1", title, QString());
    sourceDialog_->setFileMode(QFileDialog::ExistingFile);
  }
  // Unlike PickFile, the title is always set here, even when empty.
  sourceDialog_->setWindowTitle(title);
  return Chosen(*sourceDialog_, folder, name);
}

std::optional<QString> TPickerDialogs::PickFolder(const QString& folder) {
  return Chosen(FolderDialog1(), folder, QString());
}

QFileDialog& TPickerDialogs::OpenDialog1() {
  if (openDialog_ == nullptr) {
    openDialog_ = MakeDialog(owner_, "OpenDialog1", QStringLiteral("Файл с ключ за оторизация"),
                             QStringLiteral("Всички файлове (*)"));
    openDialog_->setFileMode(QFileDialog::ExistingFile);
  }
  return *openDialog_;
}

QFileDialog& TPickerDialogs::FolderDialog1() {
  if (folderDialog_ == nullptr) {
    folderDialog_ = MakeDialog(owner_, "FolderDialog1", QStringLiteral("Избери папка"), QString());
    folderDialog_->setFileMode(QFileDialog::Directory);
    folderDialog_->setOption(QFileDialog::ShowDirsOnly);
  }
  return *folderDialog_;
}
