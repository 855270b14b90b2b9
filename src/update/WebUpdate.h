#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "update/HttpGet.h"
#include "update/ReleaseStatement.h"
#include "update/UpdateFolder.h"
#include "update/UpdateInfo.h"

// The web-update component: reads an update server's information, downloads
// the setup program its signed release statement names into the private
// update folder and verifies it against the statement.
// Everything runs on the caller's thread; its events report each step.
namespace update {

struct TWebUpdateOptions {
  std::string InstalledVersion;
  // Base64 of the raw Ed25519 key release statements must be signed with.
  std::string PublicKey;
  // The private folder downloads go to, ending with "/".
  std::string Folder = DefaultUpdateFolder();
  THttpOptions Http;
  std::function<void()> ProcessMessages;
  // The information of one server, with its redirections, arrives within this
  // or counts as not received: a server that trickles never holds the check.
  std::chrono::milliseconds InformationTimeLimit{std::chrono::seconds(30)};
  // The same for the setup program: a server that sends a byte now and then
  // never holds the window, nor the folder's part file, for good.
  std::chrono::milliseconds DownloadTimeLimit{std::chrono::hours(2)};
};

class TWebUpdate {
 public:
  explicit TWebUpdate(TWebUpdateOptions options);

  std::function<void()> OnBeforeGetInfo;
  std::function<void()> OnAfterGetInfo;
  // canUpdate asks the component to install by itself; this one never does.
  std::function<void(const std::string& installed, const std::string& newest, bool& canUpdate)> OnUpdateAvailable;
  std::function<void()> OnNoUpdateFound;
  // A newer version is announced, but no valid release statement signs it.
  std::function<void()> OnNoSignedUpdate;
  std::function<void()> OnDownloadError;
  std::function<void(const std::string& localFile)> OnBeforeDownload;
  std::function<void(std::int64_t total, std::int64_t received)> OnDownload;
  // complete: the file arrived whole with the signed size and hash.
  std::function<void(const std::string& localFile, bool complete)> OnAfterDownload;

  // Reads the information at the address, following "mxRedirection" at most
  // three times. True when it names a newer version that a release statement
  // for productKey signs. A check or download already running makes it return
  // false at once.
  bool Check(const std::string& informationAddress, const std::string& productKey);
  // Fetches "mxDownload" to LocalFileName(); true when complete and verified.
  bool Download();
  void Stop() { http_.Stop(); }
  bool Busy() const { return busy_; }
  // The last fetch ended because Stop was called.
  bool Stopped() const { return stopped_; }
  // Why the last check reached no server at all; empty when one answered.
  const std::string& UnreachableReason() const { return unreachableReason_; }
  // Why the last download could not begin in the update folder (which folder,
  // what is wrong with it); empty when the folder was fine.
  const std::string& FolderRefusal() const { return folderRefusal_; }

  const TUpdateInfo& Info() const { return info_; }
  // What the last check found signed; empty unless it reported an update.
  const std::optional<TSignedRelease>& Release() const { return release_; }
  const std::string& InstalledVersion() const { return options_.InstalledVersion; }
  // The signed version's folder and file name; empty without a signed release.
  std::string LocalFileName() const;
  // The local file is there (not a link) with the signed size.
  bool LocalFileHasExpectedSize() const;
  // The local file opened without following a link, when its size and hash
  // are the signed ones; what is started must be what was verified.
  std::optional<TOpenedFile> OpenVerifiedSetup();

 private:
  bool FetchInformation(std::string address);
  bool FetchSetup(const std::string& localFile);
  std::string ReleaseFolder() const;
  // Makes the release's folder in the update folder, both ours alone; the
  // reason when they cannot be.
  std::optional<std::string> ReleaseFolderRefusal() const;
  std::optional<TOpenedFile> OpenVerified(const std::string& path) const;
  void ReportProgress(std::int64_t total, std::int64_t received) const;

  TWebUpdateOptions options_;
  THttpGet http_;
  TUpdateInfo info_;
  std::optional<TSignedRelease> release_;
  bool busy_ = false;
  bool stopped_ = false;
  std::string unreachableReason_;
  std::string folderRefusal_;
};

struct TServersChecked {
  bool UpdateFound = false;
  // Not one server asked could be reached: the last one's reason. Empty when
  // one answered or the check was stopped.
  std::string UnreachableReason;
};

// The check of the three servers in order: stops when one reports an update,
// after the second when that one delivered product and version, or when the
// check was stopped. onServer names the server before it is asked.
TServersChecked CheckServers(TWebUpdate& web, const std::array<std::string, 3>& servers, const std::string& productKey,
                  const std::function<void(const std::string& serverName)>& onServer);

}  // namespace update
