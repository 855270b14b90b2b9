#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A 7z archive cut into volumes is the files "<archive>.001", "<archive>.002",
// ... (at least three digits), each holding the next bytes of the archive.
std::string SevenZipVolumeName(const std::string& archivePath, std::size_t partNumber);

// The files that make up the archive named by path: the volumes of its set
// from the first, in order, when path names any volume of one; else path alone.
std::vector<std::string> SevenZipVolumesOf(const std::string& path);
