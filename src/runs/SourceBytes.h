#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/ArchiverSettings.h"

// Bytes of the files a run would pack now: the files of every source line
// that no exclusion mask leaves out, each once, and the copies the last fetch
// left. Files that cannot be read count as nothing.
std::int64_t MeasureSourceBytes(const SourceList& sources, const std::optional<std::vector<std::string>>& fetchedFiles,
                                const ArchiverSettings& settings);
