#include "ui/remote-browser/RemoteBrowser.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "config/ArchiverSettings.h"
#include "config/WindowState.h"
#include "platform/CaseInsensitive.h"
#include "platform/ControlCharacters.h"
#include "platform/TextCodec.h"
#include "remote/RemoteEntry.h"
#include "remote/RemoteError.h"
#include "ui/FitColumns.h"
#include "ui/translation/WidgetWalk.h"

namespace {

constexpr char kFormName[] = "frSSH";
constexpr char kListName[] = "lvFiles";
enum Column { kName, kSize, kModified, kOwner, kRights, kColumnCount };
const std::vector<int> kDesignedWidths = {150, 80, 100, 80, 90};
constexpr int kDesignedHeight = 300;
// A modification time as long as this locale writes them, and the room a cell
// leaves around its text.
const TDateTime kSampleTime = platform::EncodeDateTime({2026, 12, 30, 23, 59, 59, 0});
constexpr int kCellPadding = 8;
// Some FTP servers list names with their folder; the rest is shown, cut here.
constexpr std::size_t kLongestShownName = 200;

struct TListing {
  std::string Folder;
  std::vector<TRemoteItem> Items;
};

bool IsFolder(const TRemoteItem& item) { return item.Kind == TRemoteItemKind::Folder; }

// Folders first, then by name with ASCII letters folded.
void SortItems(std::vector<TRemoteItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const TRemoteItem& a, const TRemoteItem& b) {
    if (IsFolder(a) != IsFolder(b)) return IsFolder(a);
    return platform::ToLowerAscii(a.Name) < platform::ToLowerAscii(b.Name);
  });
}

// A listing of the folder under the server's own name for it, "." when the
// server cannot tell it; an empty listing when the folder cannot be read.
TListing ListSftpFolder(TSftpClient& sftp, const std::string& folder) {
  TListing listing;
  try {
    listing.Folder = sftp.CanonicalPath(folder);
  } catch (const ERemoteError&) {
    listing.Folder = ".";
  }
  try {
    listing.Items = sftp.ListFolder(listing.Folder);
  } catch (const ERemoteError&) {
  }
  return listing;
}

// The listing of a folder entered; none when it cannot be opened, and then
// it is not entered.
std::optional<TListing> EnteredSftpFolder(TSftpClient& sftp, const std::string& folder) {
  TListing listing;
  try {
    listing.Items = sftp.ListFolder(folder);
  } catch (const ERemoteError&) {
    return std::nullopt;
  }
  try {
    listing.Folder = sftp.CanonicalPath(folder);
  } catch (const ERemoteError&) {
    return ListSftpFolder(sftp, ".");
  }
  return listing;
}

constexpr char kParentName[] = "..";

// FTP servers list no "..", some SFTP servers neither: the way up is always
// offered, as the first row when the server did not list it.
void OfferParent(std::vector<TRemoteItem>& items) {
  const bool listed = std::any_of(items.begin(), items.end(), [](const TRemoteItem& item) {
    return item.Name == kParentName && IsFolder(item);
  });
  if (!listed) items.insert(items.begin(), TRemoteItem{kParentName, 0, 0, {}, {}, TRemoteItemKind::Folder});
}

// The parent of an FTP folder written with its trailing "/"; the root's is the root.
std::string FtpParent(const std::string& folder) {
  if (folder.size() <= 1 || folder == ".") return folder;
  const auto slash = folder.rfind('/', folder.size() - 2);
  return slash == std::string::npos ? folder : folder.substr(0, slash + 1);
}

// The server's current folder with a trailing "/", "." when it did not say.
std::string FtpFolder(const TFtpClient& ftp) {
  std::string folder = ftp.CurrentDirectory();
  if (folder.empty()) return ".";
  if (!folder.ends_with('/')) folder += '/';
  return folder;
}

// A pick becomes one line of the remote list, which holds UTF-8 text, and
// its name goes into every run's log: no control character may come with it.
bool CanBePicked(const std::string& name) {
  return !platform::HasControlCharacter(name) && platform::IsValidUtf8(name);
}

}  // namespace

TfrSSH::TfrSSH(TBrowserLink link, const ILocaleFormat& locale, platform::TMyRegFile& store, QWidget* owner)
    : QWidget(owner, Qt::Window),
      link_(std::move(link)),
      locale_(locale),
      store_(store),
      path_(new QLineEdit(this)),
      list_(new QTreeWidget(this)) {
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Файлове"));
  path_->setObjectName(QStringLiteral("edtPath"));
  path_->setReadOnly(true);
  // The server's own name for the folder.
  ExcludeFromTranslation(*path_);
  list_->setObjectName(QString::fromLatin1(kListName));
  list_->setColumnCount(kColumnCount);
  list_->setHeaderLabels({QStringLiteral("Фаил"), QStringLiteral("Размер"), QStringLiteral("Модифициран"),
                          QStringLiteral("Собственик"), QStringLiteral("Права")});
  list_->headerItem()->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* pathCaption = new QLabel(QStringLiteral("&Папка:"), this);
  pathCaption->setObjectName(QStringLiteral("lblPath"));
  pathCaption->setTextFormat(Qt::PlainText);
  pathCaption->setBuddy(path_);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(pathCaption);
  pathRow->addWidget(path_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(pathRow);
  layout->addWidget(list_, 1);
  layout->addLayout(BuildButtons());
  connect(list_, &QTreeWidget::itemActivated, this, [this] { lvFilesDblClick(); });
  connect(&link_.Session, &TRemoteSession::BusyChanged, this, &TfrSSH::SessionBusyChanged);
  SessionBusyChanged(link_.Session.Busy());
  RestoreState();
  TranslateForm(*this);
}

QLayout* TfrSSH::BuildButtons() {
  const auto button = [this](const char* name, const QString& caption, auto command) {
    auto* made = new QPushButton(caption, this);
    made->setObjectName(QString::fromLatin1(name));
    made->setAutoDefault(false);
    connect(made, &QPushButton::clicked, this, command);
    buttons_.push_back(made);
    return made;
  };
  auto* row = new QHBoxLayout;
  row->addWidget(button("btnUp", QStringLiteral("&Нагоре"), &TfrSSH::GoUp));
  row->addWidget(button("btnRefresh", QStringLiteral("&Обновява"), &TfrSSH::Refresh));
  row->addStretch(1);
  row->addWidget(button("btnOpen", QStringLiteral("Отваря / &избира"), &TfrSSH::lvFilesDblClick));
  row->addWidget(button("btnClose", QStringLiteral("&Затваря"), &QWidget::close));
  return row;
}

TfrSSH::~TfrSSH() {
  if (isVisible()) SaveState();
}

void TfrSSH::RestoreState() {
  const auto widths = ReadColumnWidths(store_, kFormName, kListName, kDesignedWidths);
  for (int column = 0; column < kColumnCount; ++column) list_->setColumnWidth(column, widths[column]);
  const auto placement = ReadWindowPlacement(store_, kFormName);
  // A place on a screen that is gone would hide the window.
  if (placement && QGuiApplication::screenAt({placement->Left, placement->Top}) != nullptr) {
    setGeometry(placement->Left, placement->Top, placement->Width, placement->Height);
    return;
  }
  {
    // The designed width, wider where this locale's times need it.
    const QString sampleTime = QString::fromStdString(FormatDateTime(locale_, kSampleTime));
    const int modified = list_->fontMetrics().horizontalAdvance(sampleTime) + 2 * kCellPadding;
    if (list_->columnWidth(kModified) < modified) list_->setColumnWidth(kModified, modified);
    int width = 2 * list_->frameWidth() + QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int column = 0; column < kColumnCount; ++column) width += list_->columnWidth(column);
    resize(width, kDesignedHeight);
  }
  // Over the dialog that opened it, not where the window manager would put it.
  if (const QWidget* owner = parentWidget()) move(owner->window()->geometry().center() - rect().center());
}

void TfrSSH::SaveState() const {
  std::vector<int> widths;
  for (int column = 0; column < kColumnCount; ++column) widths.push_back(list_->columnWidth(column));
  WriteColumnWidths(store_, kFormName, kListName, widths);
  const QRect frame = geometry();
  WriteWindowPlacement(store_, kFormName, {frame.x(), frame.y(), frame.width(), frame.height(), kWindowNormal});
}

void TfrSSH::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Listing runs the event loop, which a show event must not.
  if (!event->spontaneous()) QTimer::singleShot(0, this, &TfrSSH::Refresh);
}

void TfrSSH::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) SaveState();
}

void TfrSSH::SessionBusyChanged(bool busy) {
  list_->setEnabled(!busy);
  // Close stays: it gives nothing up that the dialog needs.
  for (QPushButton* button : buttons_) button->setEnabled(!busy || button->objectName() == QLatin1String("btnClose"));
  if (busy) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
  if (!busy && std::exchange(refreshPending_, false)) Refresh();
}

void TfrSSH::Refresh() {
  if (link_.Session.Busy()) {
    refreshPending_ = true;
    return;
  }
  ShowItems({});
  try {
    const int protocol = link_.Protocol();
    if (protocol == kProtocolSftp) RefreshSftp();
    if (IsFtpProtocol(protocol)) RefreshFtp();
  } catch (const std::exception&) {
    // A failed listing leaves the list empty; the browser shows no messages.
  }
}

void TfrSSH::RefreshSftp() {
  TSftpClient& sftp = link_.Session.Sftp;
  if (!sftp.IsActive()) return;
  TListing listing =
      link_.Session.Call([folder = currentFolder_](TRemoteClients& clients) { return ListSftpFolder(clients.Sftp, folder); });
  currentFolder_ = std::move(listing.Folder);
  SortItems(listing.Items);
  ShowListing(std::move(listing.Items));
}

void TfrSSH::RefreshFtp() {
  TFtpClient& ftp = link_.Session.Ftp;
  if (!ftp.IsConnected()) return;
  currentFolder_ = FtpFolder(ftp);
  std::vector<TRemoteItem> items =
      link_.Session.Call([folder = currentFolder_](TRemoteClients& clients) { return clients.Ftp.List(folder); });
  // Servers list in an order of their own.
  SortItems(items);
  ShowListing(std::move(items));
}

void TfrSSH::ShowListing(std::vector<TRemoteItem> items) {
  path_->setText(QString::fromStdString(platform::PrintableText(currentFolder_)));
  OfferParent(items);
  ShowItems(std::move(items));
  // The keyboard goes on where it was: in the list, on its first row.
  list_->setCurrentItem(list_->topLevelItem(0));
  list_->setFocus();
}

void TfrSSH::ShowItems(std::vector<TRemoteItem> items) {
  if (items.empty()) path_->clear();
  list_->clear();
  items_ = std::move(items);
  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
  const bool ftp = IsFtpProtocol(link_.Protocol());
  QList<QTreeWidgetItem*> rows;
  for (const TRemoteItem& item : items_) {
    std::string name = item.Name;
    if (ftp && name.starts_with(currentFolder_)) name = name.substr(currentFolder_.size(), kLongestShownName);
    const bool shownAsFile = ftp ? item.Kind == TRemoteItemKind::File : !IsFolder(item);
    auto* row = new QTreeWidgetItem;
    row->setText(kName, QString::fromStdString(name));
    if (shownAsFile) row->setText(kSize, QString::number(item.Size));
    row->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
    // The way up the program offers has no time of its own.
    if (item.Modified != 0) row->setText(kModified, QString::fromStdString(FormatDateTime(locale_, item.Modified)));
    row->setText(kOwner, QString::fromStdString(item.Owner));
    row->setText(kRights, QString::fromStdString(item.Rights));
    row->setIcon(kName, shownAsFile ? fileIcon : folderIcon);
    rows << row;
  }
  list_->addTopLevelItems(rows);
  WidenColumnsToContent(*list_);
}

void TfrSSH::lvFilesDblClick() {
  QTreeWidgetItem* row = list_->currentItem();
  if (row == nullptr || !row->isSelected() || link_.Session.Busy()) return;
  Enter(items_.at(static_cast<std::size_t>(list_->indexOfTopLevelItem(row))));
}

void TfrSSH::GoUp() {
  if (link_.Session.Busy() || items_.empty()) return;
  Enter(TRemoteItem{kParentName, 0, 0, {}, {}, TRemoteItemKind::Folder});
}

void TfrSSH::Enter(const TRemoteItem& item) {
  try {
    const int protocol = link_.Protocol();
    if (protocol == kProtocolSftp) {
      if (IsFolder(item)) {
        EnterSftpFolder(item);
      } else {
        PickFile(item);
      }
    } else if (IsFtpProtocol(protocol)) {
      if (IsFolder(item)) {
        EnterFtpFolder(item);
      } else {
        PickFile(item);
      }
    }
  } catch (const std::exception&) {
    // The folder could not be entered; the list stays as it was.
  }
}

void TfrSSH::EnterSftpFolder(const TRemoteItem& item) {
  TSftpClient& sftp = link_.Session.Sftp;
  if (!sftp.IsActive()) return;
  const std::string target = currentFolder_ + "/" + item.Name;
  std::optional<TListing> listing =
      link_.Session.Call([target](TRemoteClients& clients) { return EnteredSftpFolder(clients.Sftp, target); });
  if (!listing) return;
  currentFolder_ = std::move(listing->Folder);
  SortItems(listing->Items);
  ShowListing(std::move(listing->Items));
}

void TfrSSH::EnterFtpFolder(const TRemoteItem& item) {
  TFtpClient& ftp = link_.Session.Ftp;
  if (!ftp.IsConnected()) return;
  const std::string target = item.Name == kParentName ? FtpParent(currentFolder_) : item.Name;
  link_.Session.Call([target](TRemoteClients& clients) { clients.Ftp.ChangeDirectory(target); });
  Refresh();
}

void TfrSSH::PickFile(const TRemoteItem& item) {
  if (!CanBePicked(item.Name)) return;
  if (link_.Protocol() == kProtocolSftp) {
    link_.Pick(currentFolder_ + "/" + item.Name);
  } else if (item.Name.starts_with('/') || currentFolder_ == ".") {
    link_.Pick(item.Name);
  } else {
    link_.Pick(currentFolder_ + item.Name);
  }
}
