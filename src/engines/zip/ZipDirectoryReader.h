#pragma once

#include <functional>
#include <string>

#include "engines/zip/ZipRecords.h"

// What to assume when an archive has no end record.
enum TIncompleteZipMode { izAssumeMulti, izAssumeBad, izAssumeNotAZip };

struct TZipDirectory {
  TEndCentral End;
  TSortedZip Entries;  // archive order
  bool VolumeSet = false;
};

// Reads the end record and the central directory of the archive at path (the
// last volume of a set). Never reads outside the file; a damaged archive gives
// EBadZipFile, a missing end record the outcome that mode names (EIncompleteZip
// for izAssumeMulti). processMessages runs after each central header.
TZipDirectory ReadZipDirectory(const std::string& path, TIncompleteZipMode mode,
                               const std::function<void()>& processMessages);
