#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/RegFile.h"
#include "remote/RemoteItem.h"
#include "remote/RemoteSession.h"
#include "runs/LocaleFormat.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

// What a browser borrows from the settings dialog that owns it.
struct TBrowserLink {
  TRemoteSession& Session;
  // The dialog's protocol choice, read at every action: 0 SFTP, 1 FTP.
  std::function<int()> Protocol;
  // Writes a picked remote path into the dialog's entry box.
  std::function<void(const std::string& path)> Pick;
};

// "Files": the remote server's folders, listed through the settings dialog's
// connection, with the folder shown above them; a double-click or Open
// enters a folder or picks a file, Up goes to the folder above. It shows no
// messages: a folder that cannot be listed is not entered.
class TfrSSH : public QWidget {
  Q_OBJECT

 public:
  // A window of its own that belongs to the owner and goes with it.
  TfrSSH(TBrowserLink link, const ILocaleFormat& locale, platform::TMyRegFile& store, QWidget* owner);
  ~TfrSSH() override;

  QTreeWidget& lvFiles() const { return *list_; }
  const std::string& CurrentFolder() const { return currentFolder_; }

  // Lists the current folder anew.
  void Refresh();
  // Enters the selected folder or picks the selected file.
  void lvFilesDblClick();
  // Enters the folder above the current one.
  void GoUp();
  QLineEdit& edtPath() const { return *path_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void RefreshSftp();
  void RefreshFtp();
  QLayout* BuildButtons();
  void Enter(const TRemoteItem& item);
  void EnterSftpFolder(const TRemoteItem& item);
  void EnterFtpFolder(const TRemoteItem& item);
  void PickFile(const TRemoteItem& item);
  // A folder's entries, with the way up, and the keyboard in the list.
  void ShowListing(std::vector<TRemoteItem> items);
  void ShowItems(std::vector<TRemoteItem> items);
  void SessionBusyChanged(bool busy);
  void RestoreState();
  void SaveState() const;

  TBrowserLink link_;
  const ILocaleFormat& locale_;
  platform::TMyRegFile& store_;
  QLineEdit* path_;
  QTreeWidget* list_;
  std::vector<QPushButton*> buttons_;
  std::string currentFolder_;
  // The rows' entries, by row.
  std::vector<TRemoteItem> items_;
  bool refreshPending_ = false;
};
