#pragma once

#include <string>

#include "engines/sevenzip/LibraryInterfaces.h"

struct TCompressionSettings {
  unsigned level = 5;  // 0..9
  bool solid = false;
  unsigned dictionary = 0;  // a power of two; 0 = the library's choice for the level
  bool encryptHeaders = false;
};

// Hands the settings to the writing handler in one call (each call resets what
// an earlier one set). Its result does not matter: the library keeps its
// defaults for what it refuses.
void ApplyCompressionProperties(lib7z::IOutArchive& writer, const TCompressionSettings& settings);
