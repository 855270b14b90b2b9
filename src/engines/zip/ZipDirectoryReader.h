#pragma once

#include <functional>
#include <string>

#include "engines/zip/ZipRecords.h"

// What to assume when an archive has no end record.
enum TIncompleteZipMode { izAssumeMulti, izAssumeBad, izAssumeNotAZip };

// Why a directory as read is not the whole directory of the archive. Only a
// whole one may be rewritten: a rewrite keeps nothing but the entries read.
enum class TZipDamage {
  None,
  NoEndRecord,          // an empty, cut-off or foreign file
  CommentCutShort,      // the comment runs past the end of the file
  DirectoryUnreadable,  // the entries were found from the local headers
  DirectoryDisagrees,   // the directory is not what the end record describes
};
// English, like the engine's other messages; empty for None.
std::string DescribeZipDamage(TZipDamage damage);

struct TZipDirectory {
  TEndCentral End;
  TSortedZip Entries;  // archive order
  bool VolumeSet = false;
  TZipDamage Damage = TZipDamage::None;
};

// Reads the end record and the central directory of the archive at path (the
// last volume of a set). Never reads outside the file; a damaged archive gives
// EBadZipFile, a missing end record the outcome that mode names (EIncompleteZip
// for izAssumeMulti); what could be read of a damaged archive comes with its
// Damage. processMessages runs after each central header.
TZipDirectory ReadZipDirectory(const std::string& path, TIncompleteZipMode mode,
                               const std::function<void()>& processMessages);
