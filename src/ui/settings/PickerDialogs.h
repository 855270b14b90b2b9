#pragma once

#include <QString>
#include <optional>

class QFileDialog;
class QWidget;

// The settings dialog's file-open dialogs and folder picker, made on first
// use (a picker lists folders, which nothing else needs) and translated then
// under the settings dialog's keys.
class TPickerDialogs {
 public:
  explicit TPickerDialogs(QWidget& owner) : owner_(owner) {}

  // The chosen file's full path, the dialog titled and opened in the folder
  // with the name proposed; none when the user cancels. An empty title keeps
  // the dialog's own.
  std::optional<QString> PickFile(const QString& title, const QString& folder, const QString& name);
  // As PickFile, but Open on a folder chooses the folder.
  std::optional<QString> PickFileOrFolder(const QString& title, const QString& folder, const QString& name);
  // The chosen folder, the picker opened at the folder given.
  std::optional<QString> PickFolder(const QString& folder);

 private:
  QFileDialog& OpenDialog1();
  QFileDialog& FolderDialog1();

  QWidget& owner_;
  QFileDialog* openDialog_ = nullptr;
  QFileDialog* folderDialog_ = nullptr;
  QFileDialog* sourceDialog_ = nullptr;
};
