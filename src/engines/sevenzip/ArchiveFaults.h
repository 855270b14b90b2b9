#pragma once

#include <string>

#include "engines/sevenzip/LibraryInterfaces.h"

// What the library found wrong with the open archive as a whole (its error
// and warning flags and texts), in English, "; " between faults; empty when
// it found nothing. A reader that does not pass such an archive off as whole
// must ask after opening it and again after extracting from it.
std::string ArchiveFaults(lib7z::IInArchive& reader);
