#pragma once

#include <string>

#include "engines/zip/ZipArchiveOutput.h"
#include "engines/zip/ZipRecords.h"

// Writes the central headers in the given order, then the Zip64 records where
// a field overflows and the end record with the comment; in a volume set no
// record is split. Returns the end record as written.
TEndCentral WriteCentralDirectory(ZipArchiveOutput& output, const TSortedZip& entries, const std::string& comment);
