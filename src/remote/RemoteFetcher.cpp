/*
 * Runs one fetch of remote files. It copies the run's settings and list, builds an SFTP or FTP
 * source from them with the long-lived clients, host-key trust and listing limits, and lets a
 * TFetchRun do the work. A TFetchReport supplies the run's deadline, which both kinds of login
 * also get. A run that ends with a list of fetched files leaves it for the runs to read.
 */
#include "remote/RemoteFetcher.h"

#include <memory>

#include "config/KeyPassphrase.h"
#include "platform/ProgramFolder.h"
#include "remote/FetchRun.h"
#include "remote/FtpFetchSource.h"
#include "remote/KnownHostsFile.h"
#include "remote/RemoteHost.h"
#include "remote/SftpFetchSource.h"

namespace {

constexpr int kSftpPort = 22;
constexpr int kFtpPort = 21;

}  // namespace

void TRemoteFetcher::FetchRemoteFiles(TFetchContext& runContext) {
  // The window works while files arrive; what it might change meanwhile is
  // not what this fetch goes by.
  const ArchiverSettings settings = runContext.Settings;
  const RemoteList remote = runContext.Remote;
  // The new context refers to the copies made above; the log, error count, callbacks, stop flag
  // and listed entries are passed on from the run's context as they are.
  TFetchContext context{settings,
                        remote,
                        runContext.Log,
                        runContext.ErrorCount,
                        runContext.ShowStatus,
                        runContext.ShowProgress,
                        runContext.ProcessMessages,
                        runContext.StopRequested,
                        runContext.Listed};
  TFetchReport report(context, FetchTimeLimit(settings, limits_));
  const auto silence = SilenceLimitOf(settings);
  std::unique_ptr<IFetchSource> source;
  if (settings.RemoteProtocol == kProtocolSftp) {
    // A host setting without a valid port connects SFTP on 22; the FTP branch below uses 21 for
    // both FTP and FTPS.
    const TRemoteAddress address = ParseRemoteHost(settings.RemoteHost, kSftpPort);
    source = std::make_unique<TSftpFetchSource>(
        sftp_,
        TSftpLogin{address.Host, address.Port, settings.RemoteUser, settings.RemotePassword, settings.RemotePrivateKey,
                   silence, knownHostsPath_, report.Deadline(),
                   [file = settings.RemoteKeyPassphraseFile] {
                     return LookUpKeyPassphrase(file, platform::LocateProgramFolder().Path);
                   }},
        limits_.Listing, trust_, report);
  } else if (IsFtpProtocol(settings.RemoteProtocol)) {
    const TRemoteAddress address = ParseRemoteHost(settings.RemoteHost, kFtpPort);
    TFtpLogin login{address.Host,
                    address.Port,
                    settings.RemoteUser,
                    settings.RemotePassword,
                    silence,
                    report.Deadline(),
                    settings.RemoteFtpActiveMode,
                    settings.RemoteProtocol == kProtocolFtps,
                    KnownTlsHostsFileBeside(knownHostsPath_),
                    {}};
    source = std::make_unique<TFtpFetchSource>(ftp_, std::move(login), limits_.Listing, trust_, report);
  } else {
    // Any other protocol fetches nothing and leaves the list from the last connection as it was.
    return;
  }
  // Only a run that hands back a list replaces the stored one; an empty result keeps the earlier
  // list.
  if (auto fetched = TFetchRun(context, *source, report).Run()) fetchedFiles_ = std::move(fetched);
}
