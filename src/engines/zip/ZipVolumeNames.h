#pragma once

#include <string>

// Volume sets are named as the standard tools expect them: the archive name
// with its extension replaced by ".z01", ".z02", ... for every part but the
// last, which carries the archive name itself.
std::string VolumePartName(const std::string& archivePath, unsigned partNumber);
// The form "Data01.zip.z01" that sets made by earlier versions use; read only.
std::string EarlierVolumePartName(const std::string& archivePath, unsigned partNumber);
