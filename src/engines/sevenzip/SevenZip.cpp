#include "engines/sevenzip/SevenZip.h"

#include <cstring>

#include "engines/sevenzip/CompressionProperties.h"
#include "engines/sevenzip/FileTime.h"
#include "engines/sevenzip/ItemTable.h"
#include "engines/sevenzip/MyArchiveOpenCallback.h"
#include "engines/sevenzip/MyArchiveUpdateCallback.h"
#include "engines/sevenzip/MyStreamReader.h"
#include "engines/sevenzip/MyStreamWriter.h"
#include "engines/sevenzip/PropVariant.h"
#include "engines/sevenzip/SevenZipLibrary.h"
#include "platform/FileFacts.h"

using namespace lib7z;

namespace {

constexpr std::uint32_t kAttrNotContentIndexed = 0x2000;

// Clears the cancel flag however the call ends.
class TCancelReset {
 public:
  explicit TCancelReset(std::atomic<bool>& flag) : flag_(flag) {}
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

TSevenZip::~TSevenZip() = default;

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
  const std::uint64_t totalSize = items.totalSize;
  TNamingRules naming{.rootPrefix = platform::WithTrailingSlash(AddRootDir),
                      .storeOnlyFilename = storeOnlyFilename,
                      .rename = OnSetAddName};
  const auto callback = MakeCom<TMyArchiveUpdateCallback>(*this, std::move(items), std::move(naming), Password);
  if (OnPreProgress) OnPreProgress(static_cast<std::int64_t>(totalSize));

  auto writer = MakeCom<TMyStreamWriter>(SZFileName, VolumeSize, SystemErrorCode);
  BytesWritten = 0;
  if (!writer->Create()) {
    throw ESevenZipException(std::string(MessageText(kCouldNotCreateFile)) + " " + SZFileName + ": " +
                             std::strerror(writer->SystemError()));
  }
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
  BytesWritten = writer->BytesWritten();
  callback->FinishUpdate(result == S_OK);
  // The library's failure would otherwise reach nobody but the caller's
  // result: report it, so a run counts a broken archive as an error.
  if (result != S_OK) {
    if (!callback->CancelReported()) ReportMessage(kCouldNotWriteArchive, SZFileName);
    return result;
  }
  if (OnArchiveWritten) OnArchiveWritten(writer->LastFile());
  if (!writer->Finish()) {
    ReportMessage(kCouldNotWriteArchive, SZFileName);
    return HResultFromErrno(writer->SystemError());
  }
  if (const auto stayed = writer->GiveFinalNames()) {
    throw ESevenZipException("The archive could not be named " + SZFileName + " (" + std::strerror(stayed->Error) +
                             "); it is kept as " + stayed->Path);
  }
  return S_OK;
}

std::int64_t TSevenZip::List() {
  Files.clear();
  NumberOfFiles = -1;
  const TCancelReset cancelReset(cancelRequested_);
  IInArchive& reader = library_->Reader();

  const auto stream = MakeCom<TMyStreamReader>(SZFileName, [this](int error) { SystemErrorCode = error; });
  const auto openCallback = MakeCom<TMyArchiveOpenCallback>(Password);
  reader.Close();
  const std::uint64_t noSearchLimit = UINT64_MAX;
  if (reader.Open(stream.Get(), &noSearchLimit, openCallback.Get()) != S_OK) {
    reader.Close();
    ReportMessage(kFileNotFound, SZFileName);
    return -1;
  }
  std::uint32_t count = 0;
  if (reader.GetNumberOfItems(&count) != S_OK) count = 0;
  NumberOfFiles = count;
  for (std::uint32_t index = 0; index < count; ++index) {
    try {
      ListItem(index);
    } catch (const std::exception&) {
      // One item that cannot be reported does not end the listing.
    }
  }
  reader.Close();
  return count;
}

void TSevenZip::ListItem(std::uint32_t index) {
  IInArchive& reader = library_->Reader();
  const auto property = [&reader, index](PROPID id, TPropVariant& value) {
    reader.GetProperty(index, id, value.Out());
  };
  TPropVariant path, size, packedSize, attributes, crc, method, lastWrite;
  property(kpidPath, path);
  property(kpidSize, size);
  property(kpidPackSize, packedSize);
  property(kpidAttrib, attributes);
  property(kpidCRC, crc);
  property(kpidMethod, method);
  property(kpidMTime, lastWrite);

  const std::string name = path.AsText();
  const auto attributeBits = static_cast<std::uint32_t>(attributes.AsUnsigned());
  const bool isFolder = (attributeBits & platform::kAttrDirectory) != 0;
  const std::uint64_t fileSize = size.AsUnsigned();
  Files.push_back(isFolder ? name + '/' : name);
  if (OnListfile) {
    OnListfile(name, index, static_cast<std::int64_t>(fileSize), static_cast<std::int64_t>(packedSize.AsUnsigned()),
               attributeBits & ~kAttrNotContentIndexed, static_cast<std::int64_t>(crc.AsUnsigned()),
               fileSize != 0 ? method.AsText() : "None", LocalDateTimeFromFileTime(lastWrite.AsFileTimeTicks()));
  }
}
