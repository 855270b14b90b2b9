#pragma once

#include <cstddef>
#include <cstdint>

// Takes the bytes as an archive (a 7z archive when they start like one, else a
// ZIP archive), tests it and extracts it into a scratch folder whose "l" is a
// link leading out of it. Damaged input may only end in a refusal or failed
// items; a write outside the folder, a file left under a temporary name or a
// restored file larger than its entry says aborts, so the fuzzer reports it.
void ExtractArchiveBytes(const std::uint8_t* data, std::size_t size);
