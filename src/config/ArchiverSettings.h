#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

// A daily window for regular archives; times of day as fractions of a day. A
// To that is not later than From runs past midnight.
struct TPeriod {
  TDateTime From = 0;
  TDateTime To = 0;
  bool operator==(const TPeriod&) const = default;
};

enum ArchiverKind { kArchiverZip = 0, kArchiverSevenZip = 1 };
enum GrowthUnitKind { kGrowthPercent = 0, kGrowthBytes = 1, kGrowthKB = 2, kGrowthMB = 3 };
// FTPS is FTP with explicit TLS (AUTH TLS), its data protected too.
enum RemoteProtocolKind { kProtocolSftp = 0, kProtocolFtp = 1, kProtocolFtps = 2 };
inline bool IsFtpProtocol(int protocol) { return protocol == kProtocolFtp || protocol == kProtocolFtps; }

// Everything the archiver is configured with; loaded once at start and replaced
// when the settings dialog is confirmed. The defaults are a fresh installation's.
struct ArchiverSettings {
  std::string ArchiveFolder;  // ends with "/" unless empty
  // False while the settings file names no folder and a default stands in:
  // a missing folder then is one the user never chose, not an unmounted disk.
  bool ArchiveFolderChosen = true;
  int ArchiverType = kArchiverZip;
  int CompressionLevel = 3;
  int Priority = 1;
  int WaitSeconds = 60;
  int SpaceAllowanceMB = 10;
  int GrowthValue = 2;
  int GrowthUnit = kGrowthPercent;
  std::string NoCompressMasks = "*.zip;*.rar;*.arj;*.j;*.7z";
  std::string ExcludeMasks;
  bool SolidArchive = true;
  int BlockType = 0;
  std::int32_t BlockSize = 1457600;
  int RemoteProtocol = kProtocolSftp;
  std::string RemoteHost;
  std::string RemoteUser;
  std::string RemotePassword;  // plain in memory only
  std::string RemotePrivateKey;
  // The file whose first line is the private key's passphrase, readable by
  // its owner only; the passphrase itself is never stored in the settings.
  std::string RemoteKeyPassphraseFile;
  int RemoteTimeout = 30000;
  // FTP data connections: the program connects to the server (passive), or,
  // in active mode, the server connects back to the program.
  bool RemoteFtpActiveMode = false;
  bool SkipUnchangedRemote = true;
  bool PeriodsHaveEnd = true;
  std::vector<TPeriod> Periods;
  bool TestArchiveAfterRun = true;  // read back every archive a run makes
  // Archives are enciphered with the password from the keyring, or from
  // ArchivePasswordFile (its first line, readable by its owner only) when set.
  bool EncryptArchives = false;
  std::string ArchivePasswordFile;
  // Where a second copy of every tested archive goes: a folder, or an rclone
  // remote and path ("name:bucket/folder"); empty: no second copy.
  std::string OffsiteDestination;
  // Copies kept there; 0: as many as the archive folder holds.
  int OffsiteKeptCount = 0;

  bool operator==(const ArchiverSettings&) const = default;
};

// One local source mask, or one remote path, per line, in the user's order.
using SourceList = std::vector<std::string>;
using RemoteList = std::vector<std::string>;
