/*
 * Runs an update in two steps on the caller's thread. Check fetches the information, following
 * redirections, compares the announced version with the installed one, and keeps the release that
 * SignedRelease returns. Download then uses that release's folder, file name, size and hash to
 * fetch the setup into a part file and verify it before publishing it. release_ links the two
 * steps, so Download without a successful Check fetches nothing. busy_ is set only while a fetch
 * runs and turns away a Check or Download started meanwhile; CheckServers drives Check over the
 * three servers.
 */
#include "update/WebUpdate.h"

#include "update/OutdatedDownloads.h"
#include "update/Sha256.h"
#include "update/UpdateAddresses.h"
#include "update/VersionCompare.h"

namespace update {

namespace {

constexpr std::int64_t kMaxInformationBytes = 64 * 1024;
constexpr int kMaxRedirections = 3;

// Marks the component busy for one fetch.
class TBusyScope {
 public:
  // The destructor clears the flag on every return path of the fetch, early returns included.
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

bool TWebUpdate::Check(const std::string& informationAddress, const std::string& productKey) {
  if (busy_) return false;
  // Cleared first so that a failed check leaves no earlier release for Download to use.
  release_.reset();
  Raise(OnBeforeGetInfo);
  const bool received = FetchInformation(informationAddress);
  Raise(OnAfterGetInfo);
  // A body that parsed but lacks product or version counts as a download error, the same as no
  // answer at all.
  if (!received || !info_.HasProductAndVersion()) {
    Raise(OnDownloadError);
    return false;
  }
  const std::string newest = info_.Text(kVersionTag);
  if (!IsNewerVersion(options_.InstalledVersion, newest)) {
    Raise(OnNoUpdateFound);
    return false;
  }
  // Only the release key can say what is newer and what runs: an old signed
  // setup announced as new, or with other parameters, is refused here.
  release_ = SignedRelease(info_, options_.PublicKey, productKey);
  // The signed version is compared again because it, not the announced one, names the release
  // folder.
  if (!release_ || !IsNewerVersion(options_.InstalledVersion, release_->Version)) {
    release_.reset();
    Raise(OnNoSignedUpdate);
    return false;
  }
  bool canUpdate = false;
  if (OnUpdateAvailable) OnUpdateAvailable(options_.InstalledVersion, newest, canUpdate);
  return true;
}

bool TWebUpdate::FetchInformation(std::string address) {
  const TBusyScope busy(busy_);
  // Cleared before fetching so that a failed fetch leaves no earlier server's fields for Info()
  // and CheckServers to read.
  info_ = {};
  unreachableReason_.clear();
  // One deadline covers the first request and every redirection, and each hop gets only the time
  // left. With 30 s and a first answer after 20 s, the redirected request has 10 s.
  const auto deadline = std::chrono::steady_clock::now() + options_.InformationTimeLimit;
  for (int redirections = 0;; ++redirections) {
    const auto timeLeft =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (timeLeft <= std::chrono::milliseconds::zero()) return false;
    std::string body;
    const THttpResult result = http_.Get(
        address, kMaxInformationBytes,
        [&body](std::string_view block) {
          body.append(block);
          return true;
        },
        [this](std::int64_t total, std::int64_t received) { ReportProgress(total, received); }, timeLeft);
    // stopped_ reflects the last request. unreachableReason_ keeps the reason of any request whose
    // server could not be reached.
    stopped_ = result.Stopped;
    if (result.Unreachable) unreachableReason_ = result.Error;
    if (!result.Ok || body.empty()) return false;
    info_ = ParseUpdateInfo(body);
    const std::string next = info_.Text(kRedirectionTag);
    // A response without a redirection is the answer, whether or not it carries product and
    // version.
    if (next.empty()) return true;
    // redirections is 3 on the fourth response, so a fourth redirection fails. Its fields are
    // cleared so the caller sees nothing usable.
    if (redirections == kMaxRedirections) {
      info_ = {};
      return false;
    }
    address = next;
  }
}

bool TWebUpdate::Download() {
  if (busy_) return false;
  folderRefusal_.clear();
  // Empty without a signed release: nothing else is ever fetched.
  const std::string localFile = LocalFileName();
  // OnBeforeDownload and OnAfterDownload are raised even when localFile is empty; OnAfterDownload
  // then gets complete false, after OnDownloadError.
  if (OnBeforeDownload) OnBeforeDownload(localFile);
  const bool complete = !localFile.empty() && FetchSetup(localFile);
  if (!complete) Raise(OnDownloadError);
  if (OnAfterDownload) OnAfterDownload(localFile, complete);
  return complete;
}

bool TWebUpdate::FetchSetup(const std::string& localFile) {
  const TBusyScope busy(busy_);
  stopped_ = false;
  if (const auto refusal = ReleaseFolderRefusal()) {
    folderRefusal_ = "The update folder " + options_.Folder + " cannot be used: " + *refusal;
    return false;
  }
  TPartFile part(localFile);
  if (part.Create()) return false;
  // The signed size is both the transfer limit and the exact count required below. A response
  // whose Content-Length or received bytes differ from it fails.
  const std::int64_t size = release_->Size;
  const THttpResult result =
      http_.Get(WithInstalledVersion(info_.Text(kDownloadTag), options_.InstalledVersion), size,
                [&part](std::string_view block) { return part.Write(block); },
                [this](std::int64_t total, std::int64_t received) { ReportProgress(total, received); },
                options_.DownloadTimeLimit);
  stopped_ = result.Stopped;
  if (!result.Ok || result.ContentLength != size || result.Received != size || !part.Finish()) return false;
  // The part file is hashed before Publish, so nothing is published until its size and hash match
  // the signed ones.
  return OpenVerified(part.PartPath()).has_value() && part.Publish();
}

std::string TWebUpdate::ReleaseFolder() const {
  return release_ ? VersionFolder(options_.Folder, release_->Version) : std::string();
}

std::optional<std::string> TWebUpdate::ReleaseFolderRefusal() const {
  // The update folder itself too: a link in its place is refused, not followed.
  if (auto refusal = PreparePrivateFolder(options_.Folder)) return refusal;
  return PreparePrivateFolder(ReleaseFolder());
}

std::string TWebUpdate::LocalFileName() const { return release_ ? ReleaseFolder() + release_->FileName : std::string(); }

bool TWebUpdate::LocalFileHasExpectedSize() const {
  const std::string path = LocalFileName();
  if (path.empty()) return false;
  const std::optional<std::int64_t> size = PlainFileSize(path);
  // release_ is set whenever path is non-empty, since LocalFileName is empty without it.
  return size && size == release_->Size;
}

std::optional<TOpenedFile> TWebUpdate::OpenVerifiedSetup() {
  const std::string path = LocalFileName();
  // The folder must still be ours alone: nobody else may swap the file.
  if (path.empty() || ReleaseFolderRefusal()) return std::nullopt;
  return OpenVerified(path);
}

std::optional<TOpenedFile> TWebUpdate::OpenVerified(const std::string& path) const {
  std::optional<TOpenedFile> file = TOpenedFile::Open(path);
  // The size is checked first, so a file of the wrong length is refused without hashing its
  // content.
  if (!release_ || !file || file->Size() != release_->Size) return std::nullopt;
  const bool verified =
      file->UseContent([this](std::string_view content) { return Sha256Hex(content) == release_->Sha256; });
  if (!verified) return std::nullopt;
  return file;
}

TServersChecked CheckServers(TWebUpdate& web, const std::array<std::string, 3>& servers, const std::string& productKey,
                             const std::function<void(const std::string& serverName)>& onServer) {
  TServersChecked checked;
  // A busy component would make every Check return false at once, so no server is asked.
  if (web.Busy()) return checked;
  bool noneReached = true;
  for (std::size_t i = 0; i < servers.size(); ++i) {
    onServer(ServerDisplayName(servers[i]));
    // The address is the server's base with the product key appended.
    checked.UpdateFound = web.Check(servers[i] + productKey, productKey);
    if (checked.UpdateFound || web.Stopped()) return checked;
    // noneReached stays true only while every server asked so far left an unreachable reason. One
    // that answered, even without an update, makes it false.
    noneReached = noneReached && !web.UnreachableReason().empty();
    // The first server's answer is confirmed by the second; the third stands in
    // only for a second that did not answer.
    if (i == 1 && web.Info().HasProductAndVersion()) return checked;
  }
  // If all three servers are unreachable, this gives the third one's reason. If the first is
  // unreachable, the second answers without product and version and the third is unreachable, it
  // gives nothing, because the second one answered.
  if (noneReached) checked.UnreachableReason = web.UnreachableReason();
  return checked;
}

}  // namespace update
