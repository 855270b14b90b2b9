#pragma once

#include <cstddef>
#include <cstdint>

// Reads the bytes as an archive the way the program does (directory, entry
// queries, comment) and commits a new comment into it. Damaged input may only
// end in an EZipException; a committed archive must read back with the same
// entries. Anything else aborts, so that the fuzzer reports it.
void ReadArchiveBytes(const std::uint8_t* data, std::size_t size);
