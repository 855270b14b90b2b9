/*
 * Drives the 7-Zip library for three jobs: Add joins an update callback and a volume-splitting
 * writer in the library's update, List and ListItems open the archive through a stream over all
 * its volumes and read each item's properties, and Extract hands chosen indexes to the library
 * with a callback that feeds the sink. OpenArchive serves listing and extraction, and each caller
 * closes the reader afterwards. ReportMessage sets ErrorCode before raising OnMessage, while errno
 * values of file operations land in SystemErrorCode. TCancelReset clears cancelRequested_ however
 * a call ends.
 */
#include "engines/sevenzip/SevenZip.h"

#include <algorithm>
#include <cstring>

#include "engines/sevenzip/ArchiveFaults.h"
#include "engines/sevenzip/CompressionProperties.h"
#include "engines/sevenzip/FileTime.h"
#include "engines/sevenzip/HeaderMemory.h"
#include "engines/sevenzip/ItemTable.h"
#include "engines/sevenzip/MyArchiveExtractCallback.h"
#include "engines/sevenzip/MyArchiveOpenCallback.h"
#include "engines/sevenzip/MyArchiveUpdateCallback.h"
#include "engines/sevenzip/MyStreamReader.h"
#include "engines/sevenzip/MyStreamWriter.h"
#include "engines/sevenzip/PropVariant.h"
#include "engines/sevenzip/SevenZipLibrary.h"
#include "engines/sevenzip/SevenZipVolumeNames.h"
#include "platform/FileFacts.h"

using namespace lib7z;

namespace {

// Attribute bit taken out of the attributes that List passes to OnListfile.
constexpr std::uint32_t kAttrNotContentIndexed = 0x2000;

// Clears the cancel flag however the call ends.
class TCancelReset {
 public:
  explicit TCancelReset(std::atomic<bool>& flag) : flag_(flag) {}
  // Runs on return and on throw alike, so a cancel asked for during one call does not stop the
  // next.
  ~TCancelReset() { flag_ = false; }
  TCancelReset(const TCancelReset&) = delete;
  TCancelReset& operator=(const TCancelReset&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

const char* TSevenZip::MessageText(int code) {
  switch (code) {
    case kSuccess:
      return "Success";
    case kFileNotFound:
      return "File not found";
    case kUserCanceled:
      return "User canceled operation";
    case kNoFilesToAdd:
      return "No files to add";
    case kCouldNotCreateFile:
      return "Could not create file";
    case kCouldNotReadFile:
      return "Could not read file";
    case kCouldNotWriteArchive:
      return "Could not write archive";
    case kFileChanged:
      return "File changed while it was read";
    default:
      return "";
  }
}

TSevenZip::TSevenZip() : TSevenZip(TSevenZipLibrary::DefaultCandidates()) {}

TSevenZip::TSevenZip(const std::vector<std::string>& libraryCandidates)
    : library_(std::make_unique<TSevenZipLibrary>(libraryCandidates)) {}

TSevenZip::~TSevenZip() {
  // The password goes with the engine, not into freed memory as it was.
  explicit_bzero(Password.data(), Password.capacity());
}

void TSevenZip::ReportMessage(int code, const std::string& fileName) {
  ErrorCode = code;
  if (OnMessage) OnMessage(code, MessageText(code), fileName);
}

int TSevenZip::Add() {
  cancelRequested_ = false;
  const TCancelReset cancelReset(cancelRequested_);

  const bool storeOnlyFilename = (AddOptions & AddStoreOnlyFilename) != 0;
  TItemTable items = GatherItems(
      Files, {.recurseDirs = (AddOptions & AddRecurseDirs) != 0, .storeOnlyFilename = storeOnlyFilename},
      cancelRequested_);
  if (OnNoSuchFile) {
    for (const std::string& missing : items.notFound) OnNoSuchFile(missing);
  }
  // Read now: items is moved into the callback below.
  const std::uint64_t totalSize = items.totalSize;
  TNamingRules naming{.rootPrefix = platform::WithTrailingSlash(AddRootDir),
                      .storeOnlyFilename = storeOnlyFilename,
                      .rename = OnSetAddName};
  const auto callback = MakeCom<TMyArchiveUpdateCallback>(*this, std::move(items), std::move(naming), Password);
  if (OnPreProgress) OnPreProgress(static_cast<std::int64_t>(totalSize));

  auto writer = MakeCom<TMyStreamWriter>(SZFileName, VolumeSize, SystemErrorCode);
  BytesWritten = 0;
  // The first file exists before the item count is checked; in the empty case below, releasing the
  // writer removes that temporary file.
  if (!writer->Create()) {
    throw ESevenZipException(std::string(MessageText(kCouldNotCreateFile)) + " " + SZFileName + ": " +
                             std::strerror(writer->SystemError()));
  }
  // Header encryption is asked for only when there is a password and AddEncryptFilename is set.
  ApplyCompressionProperties(
      library_->Writer(),
      {.level = LZMACompressStrength,
       .solid = (AddOptions & AddSolid) != 0,
       .dictionary = LZMAStrength,
       .encryptHeaders = !Password.empty() && (AddOptions & AddEncryptFilename) != 0});

  const auto itemCount = static_cast<std::uint32_t>(callback->Items().rows.size());
  if (itemCount == 0) {
    ReportMessage(kNoFilesToAdd, "");
    return -1;
  }
  const HRESULT result =
      callback->RunUpdate([&] { return library_->Writer().UpdateItems(writer.Get(), itemCount, callback.Get()); });
  // Copied before any early return, so a failed update still tells how far the archive got.
  BytesWritten = writer->BytesWritten();
  callback->FinishUpdate(result == S_OK);
  // The library's failure would otherwise reach nobody but the caller's
  // result: report it, so a run counts a broken archive as an error.
  if (result != S_OK) {
    // A cancel already reported through OnMessage is not reported again as a write failure.
    if (!callback->CancelReported()) ReportMessage(kCouldNotWriteArchive, SZFileName);
    return result;
  }
  // The caller may append to the last file here, before Finish syncs it.
  if (OnArchiveWritten) OnArchiveWritten(writer->LastFile());
  if (!writer->Finish()) {
    ReportMessage(kCouldNotWriteArchive, SZFileName);
    // The result is an HRESULT made from the errno of the failed sync or close.
    return HResultFromErrno(writer->SystemError());
  }
  // A non-empty answer names the first file that kept its temporary name; the writer leaves the
  // files on the disk once naming was tried.
  if (const auto stayed = writer->GiveFinalNames()) {
    throw ESevenZipException("The archive could not be named " + SZFileName + " (" + std::strerror(stayed->Error) +
                             "); it is kept as " + stayed->Path);
  }
  return S_OK;
}

std::string TSevenZip::ItemResultText(int result) {
  switch (result) {
    case kResultOk:
      return "OK";
    case kResultUnsupportedMethod:
      return "the compression method is not supported";
    case kResultDataError:
      return "the compressed data is damaged";
    case kResultCrcError:
      return "CRC error";
    case kResultUnavailable:
      return "its data is not in the archive";
    case kResultUnexpectedEnd:
      return "the archive ends inside its data";
    case kResultDataAfterEnd:
      return "there are data after its end";
    case kResultIsNotArchive:
      return "it is not an archive";
    case kResultHeadersError:
      return "the archive's headers are damaged";
    case kResultWrongPassword:
      return "it is encrypted, and the password is wrong or missing";
    default:
      // A code N without a case of its own gives "error N".
      return "error " + std::to_string(result);
  }
}

bool TSevenZip::OpenArchive() {
  IInArchive& reader = library_->Reader();
  // The stream spans every volume found for SZFileName; an error it meets is stored in
  // SystemErrorCode when the library releases the stream.
  const auto stream = MakeCom<TMyStreamReader>(SevenZipVolumesOf(SZFileName),
                                               [this](int error) { SystemErrorCode = error; });
  const auto openCallback = MakeCom<TMyArchiveOpenCallback>(Password);
  // Closes whatever the shared reader still held from an earlier call.
  reader.Close();
  // The library would allocate it before reading a byte of it.
  if (const auto memory = CompressedHeaderMemory(*stream.Get()); memory && *memory > kMostHeaderMemory) {
    if (!ArchiveDamage.empty()) ArchiveDamage += "; ";
    ArchiveDamage += "its header asks for " + std::to_string(*memory) + " bytes of memory to be read, more than the " +
                     std::to_string(kMostHeaderMemory) + " this program allows";
    // An oversized header is reported with kFileNotFound, the same code as an archive that will
    // not open.
    ReportMessage(kFileNotFound, SZFileName);
    return false;
  }
  // Passed as the largest start position the library checks, so no limit is set on where the
  // archive may begin.
  const std::uint64_t noSearchLimit = UINT64_MAX;
  const bool opened = reader.Open(stream.Get(), &noSearchLimit, openCallback.Get()) == S_OK;
  // Taken whether or not the open succeeded, so a failed open can still tell that a password was
  // asked for.
  NamesEncrypted = openCallback->PasswordAsked();
  if (opened) return true;
  reader.Close();
  ReportMessage(kFileNotFound, SZFileName);
  return false;
}

void TSevenZip::NoteArchiveFaults() {
  const std::string faults = ArchiveFaults(library_->Reader());
  // Skipped when the same text is already there, so an Extract after ListItems does not name the
  // same faults twice.
  if (faults.empty() || ArchiveDamage.find(faults) != std::string::npos) return;
  if (!ArchiveDamage.empty()) ArchiveDamage += "; ";
  ArchiveDamage += faults;
}

std::int64_t TSevenZip::List() {
  Files.clear();
  // Stays -1 when the archive cannot be opened.
  NumberOfFiles = -1;
  const auto items = ListItems();
  if (!items) return -1;
  NumberOfFiles = static_cast<std::int64_t>(items->size());
  for (std::size_t index = 0; index < items->size(); ++index) {
    const TSevenZipItem& item = (*items)[index];
    Files.push_back(item.IsFolder ? item.Path + '/' : item.Path);
    if (OnListfile) {
      // Empty items show "None" as their method, and a missing CRC shows as 0.
      OnListfile(item.Path, static_cast<std::int64_t>(index), static_cast<std::int64_t>(item.Size),
                 static_cast<std::int64_t>(item.PackedSize), item.Attributes & ~kAttrNotContentIndexed,
                 static_cast<std::int64_t>(item.Crc.value_or(0)), item.Size != 0 ? item.Method : "None",
                 LocalDateTimeFromFileTime(item.ModifiedTicks));
    }
  }
  return NumberOfFiles;
}

std::optional<std::vector<TSevenZipItem>> TSevenZip::ListItems() {
  // Unlike Add and Extract, the flag is not cleared on entry, only on exit.
  const TCancelReset cancelReset(cancelRequested_);
  ArchiveDamage.clear();
  // Missing volumes are noted before opening, so they stay in ArchiveDamage even when the open
  // fails.
  for (const std::string& volume : MissingSevenZipVolumes(SZFileName)) {
    ArchiveDamage += (ArchiveDamage.empty() ? "" : "; ") + ("the volume " + volume + " is missing");
  }
  if (!OpenArchive()) return std::nullopt;
  NoteArchiveFaults();
  IInArchive& reader = library_->Reader();
  std::uint32_t count = 0;
  // A failed count lists no items.
  if (reader.GetNumberOfItems(&count) != S_OK) count = 0;
  std::vector<TSevenZipItem> items;
  items.reserve(count);
  for (std::uint32_t index = 0; index < count; ++index) {
    try {
      items.push_back(ReadItem(index));
    } catch (const std::exception&) {
      // An item whose properties cannot be read is listed without them.
      items.emplace_back();
    }
  }
  reader.Close();
  return items;
}

TSevenZipItem TSevenZip::ReadItem(std::uint32_t index) {
  IInArchive& reader = library_->Reader();
  const auto property = [&reader, index](PROPID id, TPropVariant& value) {
    // Out clears the holder first, and the call's result is not checked: a property the library
    // does not fill stays empty and reads as zero or empty text.
    reader.GetProperty(index, id, value.Out());
  };
  TPropVariant path, isFolder, size, packedSize, attributes, crc, method, lastWrite, encrypted;
  property(kpidPath, path);
  property(kpidIsDir, isFolder);
  property(kpidSize, size);
  property(kpidPackSize, packedSize);
  property(kpidAttrib, attributes);
  property(kpidCRC, crc);
  property(kpidMethod, method);
  property(kpidMTime, lastWrite);
  property(kpidEncrypted, encrypted);

  TSevenZipItem item;
  item.Path = path.AsText();
  item.PathBytes = path.AsBytes();
  item.Attributes = static_cast<std::uint32_t>(attributes.AsUnsigned());
  // Either the library's folder flag or the directory attribute bit marks a folder.
  item.IsFolder = isFolder.AsUnsigned() != 0 || (item.Attributes & platform::kAttrDirectory) != 0;
  item.Size = size.AsUnsigned();
  item.PackedSize = packedSize.AsUnsigned();
  // A CRC is kept only when one is stored, so a missing one differs from a CRC of 0.
  if (crc.Value().vt != VT_EMPTY) item.Crc = static_cast<std::uint32_t>(crc.AsUnsigned());
  item.ModifiedTicks = lastWrite.AsFileTimeTicks();
  item.Method = method.AsText();
  item.Encrypted = encrypted.AsUnsigned() != 0;
  return item;
}

int TSevenZip::Extract(std::vector<std::uint32_t> indexes, bool testOnly, ISevenZipExtractSink& sink) {
  cancelRequested_ = false;
  const TCancelReset cancelReset(cancelRequested_);
  if (!OpenArchive()) return -1;
  // The library walks the indexes in order, once each.
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  const auto callback = MakeCom<TMyArchiveExtractCallback>(sink, cancelRequested_, Password);
  constexpr std::uint32_t kEveryItem = UINT32_MAX;
  IInArchive& reader = library_->Reader();
  // An empty list is passed as a null array with the count UINT32_MAX, which the library takes as
  // every item; testOnly becomes 1.
  const HRESULT result =
      reader.Extract(indexes.empty() ? nullptr : indexes.data(),
                     indexes.empty() ? kEveryItem : static_cast<std::uint32_t>(indexes.size()), testOnly ? 1 : 0,
                     callback.Get());
  // Faults found while decoding are added before the reader is closed.
  NoteArchiveFaults();
  reader.Close();
  return result;
}
