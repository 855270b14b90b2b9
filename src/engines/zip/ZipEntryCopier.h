#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engines/zip/ZipArchiveOutput.h"
#include "engines/zip/ZipRecords.h"

// Copies the entries of the single-file archive at sourcePath into output
// without decompressing them: a new local header from the central values
// (no data descriptor), the old local extra records, the compressed data in
// 16384-byte pieces. onPiece runs after every piece. Returns the headers with
// their new places; a local header that is not where the directory says, or
// entries that overlap, raise EBadZipFile.
TSortedZip CopyZipEntries(const std::string& sourcePath, const TSortedZip& entries, ZipArchiveOutput& output,
                          const std::function<void(std::uint64_t)>& onPiece);
