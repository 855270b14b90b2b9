#pragma once

#include <cstdint>
#include <optional>

#include "engines/sevenzip/LibraryInterfaces.h"

// The most memory an archive's compressed header may ask the library for.
// The header of an archive of a million files needs a few hundred MiB.
constexpr std::uint64_t kMostHeaderMemory = std::uint64_t{1} << 30;

// The memory the 7-Zip library takes before it decodes an archive's
// compressed header: the unpacked sizes of the header's own streams and the
// dictionary of its LZMA coders, which a forged header of a few bytes may set
// to gigabytes. Read from the stream's start header and the first bytes of
// its next header; nothing when the header is not compressed or is not
// understood (the library then judges it itself).
std::optional<std::uint64_t> CompressedHeaderMemory(lib7z::IInStream& stream);
