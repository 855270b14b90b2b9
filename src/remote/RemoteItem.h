#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"

// Unknown: the server did not say (an SFTP mode without type bits, an MLSD
// line without a type); such an item is taken for a file unless it proves
// to be something else.
enum class TRemoteItemKind { File, Folder, Link, Other, Unknown };

// One entry of a remote folder listing, as both clients report it.
struct TRemoteItem {
  std::string Name;  // the bytes the server sent
  std::uint64_t Size = 0;
  TDateTime Modified = 0;  // local time
  std::string Owner;
  // "drwxr-xr-x" from the mode bits (SFTP), or the listing's three permission
  // groups (FTP).
  std::string Rights;
  TRemoteItemKind Kind = TRemoteItemKind::Other;
  // An SFTP server may leave either fact out.
  bool SizeKnown = true;
  bool ModifiedKnown = true;
};

// "d" for a folder, then read, write and execute for owner, group and others.
std::string RightsFromMode(std::uint32_t mode, bool isFolder);
