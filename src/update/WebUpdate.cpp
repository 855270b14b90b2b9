#include "update/WebUpdate.h"

#include "update/Ed25519Signature.h"
#include "update/UpdateAddresses.h"
#include "update/VersionCompare.h"

namespace update {

namespace {

constexpr std::int64_t kMaxInformationBytes = 64 * 1024;
constexpr int kMaxRedirections = 3;

// Marks the component busy for one fetch.
class TBusyScope {
 public:
  explicit TBusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~TBusyScope() { busy_ = false; }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  bool& busy_;
};

void Raise(const std::function<void()>& event) {
  if (event) event();
}

}  // namespace

TWebUpdate::TWebUpdate(TWebUpdateOptions options)
    : options_(std::move(options)), http_(options_.Http, options_.ProcessMessages) {}

void TWebUpdate::ReportProgress(std::int64_t total, std::int64_t received) const {
  if (OnDownload) OnDownload(total, received);
}

bool TWebUpdate::Check(const std::string& informationAddress) {
  if (busy_) return false;
  Raise(OnBeforeGetInfo);
  const bool received = FetchInformation(informationAddress);
  Raise(OnAfterGetInfo);
  if (!received || !info_.HasProductAndVersion()) {
    Raise(OnDownloadError);
    return false;
  }
  const std::string newest = info_.Text(kVersionTag);
  if (IsNewerVersion(options_.InstalledVersion, newest)) {
    bool canUpdate = false;
    if (OnUpdateAvailable) OnUpdateAvailable(options_.InstalledVersion, newest, canUpdate);
    return true;
  }
  Raise(OnNoUpdateFound);
  return false;
}

bool TWebUpdate::FetchInformation(std::string address) {
  const TBusyScope busy(busy_);
  info_ = {};
  for (int redirections = 0;; ++redirections) {
    std::string body;
    const THttpResult result = http_.Get(
        address, kMaxInformationBytes,
        [&body](std::string_view block) {
          body.append(block);
          return true;
        },
        [this](std::int64_t total, std::int64_t received) { ReportProgress(total, received); });
    stopped_ = result.Stopped;
    if (!result.Ok || body.empty()) return false;
    info_ = ParseUpdateInfo(body);
    const std::string next = info_.Text(kRedirectionTag);
    if (next.empty()) return true;
    if (redirections == kMaxRedirections) {
      info_ = {};
      return false;
    }
    address = next;
  }
}

bool TWebUpdate::Download() {
  if (busy_) return false;
  const std::string localFile = LocalFileName();
  if (OnBeforeDownload) OnBeforeDownload(localFile);
  const bool complete = !localFile.empty() && FetchSetup(localFile);
  if (!complete) Raise(OnDownloadError);
  if (OnAfterDownload) OnAfterDownload(localFile, complete);
  return complete;
}

bool TWebUpdate::FetchSetup(const std::string& localFile) {
  const TBusyScope busy(busy_);
  stopped_ = false;
  const std::optional<std::int64_t> size = info_.FileSize();
  // Without a size and a signature the file could never be accepted.
  if (!size || *size <= 0 || !HasSignature()) return false;
  if (PreparePrivateFolder(options_.Folder)) return false;
  TPartFile part(localFile);
  if (part.Create()) return false;
  const THttpResult result =
      http_.Get(WithInstalledVersion(info_.Text(kDownloadTag), options_.InstalledVersion), *size,
                [&part](std::string_view block) { return part.Write(block); },
                [this](std::int64_t total, std::int64_t received) { ReportProgress(total, received); });
  stopped_ = result.Stopped;
  if (!result.Ok || result.ContentLength != *size || result.Received != *size || !part.Finish()) return false;
  return OpenVerified(part.PartPath()).has_value() && part.Publish();
}

std::string TWebUpdate::LocalFileName() const {
  const std::string name = info_.Text(kLocalFileNameTag);
  return IsPlainFileName(name) ? options_.Folder + name : std::string();
}

bool TWebUpdate::LocalFileHasExpectedSize() const {
  const std::string path = LocalFileName();
  if (path.empty()) return false;
  const std::optional<std::int64_t> size = PlainFileSize(path);
  return size && size == info_.FileSize();
}

std::optional<TOpenedFile> TWebUpdate::OpenVerifiedSetup() {
  const std::string path = LocalFileName();
  // The folder must still be ours alone: nobody else may swap the file.
  if (path.empty() || PreparePrivateFolder(options_.Folder)) return std::nullopt;
  return OpenVerified(path);
}

bool TWebUpdate::HasSignature() const {
  const std::optional<std::string> signature = DecodeBase64(info_.Text(kSignatureTag));
  return signature && signature->size() == kEd25519SignatureBytes;
}

std::optional<TOpenedFile> TWebUpdate::OpenVerified(const std::string& path) const {
  std::optional<TOpenedFile> file = TOpenedFile::Open(path);
  if (!file || file->Size() != info_.FileSize()) return std::nullopt;
  const std::optional<std::string> signature = DecodeBase64(info_.Text(kSignatureTag));
  const std::optional<std::string> key = DecodeBase64(options_.PublicKey);
  if (!signature || !key) return std::nullopt;
  const bool verified = file->UseContent(
      [&](std::string_view content) { return VerifyEd25519(content, *signature, *key); });
  if (!verified) return std::nullopt;
  return file;
}

bool CheckServers(TWebUpdate& web, const std::array<std::string, 3>& servers, const std::string& productKey,
                  const std::function<void(const std::string& serverName)>& onServer) {
  if (web.Busy()) return false;
  for (std::size_t i = 0; i < servers.size(); ++i) {
    onServer(ServerDisplayName(servers[i]));
    if (web.Check(servers[i] + productKey)) return true;
    if (web.Stopped()) return false;
    // The first server's answer is confirmed by the second; the third stands in
    // only for a second that did not answer.
    if (i == 1 && web.Info().HasProductAndVersion()) return false;
  }
  return false;
}

}  // namespace update
