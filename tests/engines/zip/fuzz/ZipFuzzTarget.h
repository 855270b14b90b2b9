#pragma once

#include <cstddef>
#include <cstdint>

// Targets over bytes taken as an archive. Damaged input may only end in an
// EZipException; a broken invariant aborts, so that the fuzzer reports it.

// Reads the archive the way the program does: the directory in each mode of
// an archive without an end record, the entry queries, the comment.
void ReadArchiveBytes(const std::uint8_t* data, std::size_t size);

// Loads the archive, sets a new comment and commits it. A refused commit must
// leave the file byte for byte as it was; a commit that goes through must
// leave an archive that reads whole, lists every entry the original listed
// (in any mode, so a file cut short cannot pass as an empty archive) with
// the same data, and carries the new comment.
void CommitCommentIntoArchiveBytes(const std::uint8_t* data, std::size_t size);
