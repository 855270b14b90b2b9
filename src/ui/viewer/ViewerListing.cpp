// Reading the viewer's file: an archive's entries into the list, or a log
// into the text box.
#include <QApplication>
#include <QTreeView>
#include <QLabel>
#include <cerrno>
#include <cstring>

#include "engines/sevenzip/SevenZip.h"
#include "engines/zip/ZipReader.h"
#include "config/SecretMemory.h"
#include "platform/CaseInsensitive.h"
#include "platform/DateTime.h"
#include "platform/FileFacts.h"
#include "ui/FitColumns.h"
#include "ui/WaitCursor.h"
#include "ui/viewer/EntryListModel.h"
#include "ui/viewer/LogFile.h"
#include "ui/viewer/LogView.h"
#include "ui/viewer/ViewerForm.h"

namespace {

// A caption has one line; a comment may have several.
QString SingleLine(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

// Most entries share a handful of method names: one string for each run of equal ones.
class TMethodNames {
 public:
  const QString& Of(const std::string& method) {
    if (method != last_) {
      last_ = method;
      text_ = QString::fromStdString(method);
    }
    return text_;
  }

 private:
  std::string last_;
  QString text_;
};

// A DOS stamp of 0 is no date at all: nothing is shown for it.
TDateTime ModifiedOf(const TZipHeaderInfo& entry) {
  return entry.LastModified != 0 ? platform::FromDosDateTime(entry.LastModified) : 0;
}

}  // namespace

TViewerLoad TForm4::Load(const std::string& fileName) {
  if (fileName != fileName_) WipeText(password_);
  fileName_ = fileName;
  setWindowTitle(SingleLine(QString::fromStdString(fileName)));
  const TWaitCursor hourglass;
  try {
    // A FIFO or a device under the name would block the reading for ever.
    const auto facts = platform::GetFileFacts(fileName);
    if (!facts) return {false, Text(vtFileNotRead, fileName, std::strerror(ENOENT))};
    if (!facts->isRegularFile) return {false, Text(vtFileNotRead, fileName, ViewerText[vtNotARegularFile])};
    const std::string extension = platform::ToUpperAscii(platform::ExtensionOf(fileName));
    if (extension == ".ZIP") return LoadZip();
    if (extension == ".7Z") return LoadSevenZip();
    return LoadLog();
  } catch (const std::exception& error) {
    return {false, QString::fromStdString(error.what())};
  }
}

TViewerLoad TForm4::LoadZip() {
  richEdit1_->hide();
  entries_->SetRows({});
  TListingPump pump(progress_, false);
  TZipReader ZipReader1;
  ZipReader1.ProcessMessages = [&pump] { pump.Pump(); };
  ZipReader1.SetZipName(fileName_);
  ZipReader1.LoadDirectory();
  if (ZipReader1.HasArchiveComment()) {
    const QString comment = SingleLine(QString::fromStdString(ZipReader1.ArchiveComment())).trimmed();
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + comment);
  }
  const int count = ZipReader1.EntryCount();
  std::vector<TEntryRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  TMethodNames methods;
  std::string name;  // one buffer for every name: a large directory has many
  for (int i = 0; i < count; ++i) {
    ZipReader1.EntryFullName(i, name);
    rows.push_back({QString::fromStdString(name), ZipReader1.EntryUncompressedSize(i), ZipReader1.EntryCompressedSize(i),
                    methods.Of(ZipReader1.EntryMethodName(i)), static_cast<std::size_t>(i),
                    ModifiedOf(ZipReader1.Entry(i))});
    pump.Step(i, count);
  }
  entries_->SetRows(std::move(rows), [&pump] { pump.Pump(); });
  ShowList(count, vtFiles);
  if (ZipReader1.DirectoryDamage() == TZipDamage::None) return {true, {}};
  // Whatever could be read is shown, after the user learns that it may not be all.
  return {count > 0, Text(vtArchiveDamaged, fileName_, DescribeZipDamage(ZipReader1.DirectoryDamage()))};
}

TViewerLoad TForm4::LoadSevenZip() {
  richEdit1_->hide();
  entries_->SetRows({});
  TSevenZip SevenZip1;
  TListingPump pump(progress_, true);
  std::vector<TEntryRow> rows;
  TMethodNames methods;
  SevenZip1.SZFileName = fileName_;
  SevenZip1.OnListfile = [&](const std::string& Filename, std::int64_t Fileindex, std::int64_t FileSizeU,
                             std::int64_t, std::int64_t, std::int64_t, const std::string& Filemethod,
                             TDateTime FileTime) {
    rows.push_back({QString::fromStdString(Filename), static_cast<std::uint64_t>(std::max<std::int64_t>(FileSizeU, 0)),
                    std::nullopt, methods.Of(Filemethod), static_cast<std::size_t>(Fileindex), FileTime});
    pump.Pump();
  };
  SevenZip1.Password = password_;
  std::int64_t count = SevenZip1.List();
  // Enciphered names: listed only with the password, asked until it fits or the user gives up.
  for (bool again = !password_.empty(); count < 0 && SevenZip1.NamesEncrypted && AskPassword(again); again = true) {
    SevenZip1.Password = password_;
    count = SevenZip1.List();
  }
  WipeText(SevenZip1.Password);
  if (count < 0) return {false, Text(vtArchiveNotOpened, fileName_)};
  entries_->SetRows(std::move(rows), [&pump] { pump.Pump(); });
  ShowList(count, vtFilesAndFolders);
  return {true, {}};
}

TViewerLoad TForm4::LoadLog() {
  listView1_->hide();
  // A long log takes seconds to go in: the main window's bar shows how far.
  TListingPump pump(progress_, false);
  const TLogFile log = ReadLogFile(fileName_, [&pump] { pump.Pump(); });
  if (log.TooLarge) return {false, Text(vtLogTooLarge, fileName_)};
  if (log.Error != 0) return {false, Text(vtFileNotRead, fileName_, std::strerror(log.Error))};
  richEdit1_->Load(log.Text, pump);
  richEdit1_->show();
  return {true, {}};
}

void TForm4::ShowList(std::int64_t count, ViewerTextIndex what) {
  listed_ = TListedCount{count, what};
  ShowListedCount();
  richEdit1_->hide();
  listView1_->show();
  ShowArchiveCommands(true);
  // Sizes with separators and 7z methods ("LZMA2:24") need more than the designed widths.
  WidenColumnsToContent(*listView1_);
  FitColumnsOnFirstOpen();
}

void TForm4::ShowListedCount() {
  if (listed_) {
    statusPanel_->setText(QStringLiteral(" ") + QString::number(listed_->Count) +
                          QString::fromStdString(ViewerText[listed_->What]));
  }
}
