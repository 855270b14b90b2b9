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

// The volumes of the set that path names which the archive needs but are not
// there, by their names: the archive's length, from the start header of its
// first volume, tells how many volumes of the first one's size it takes.
// Empty for an archive that is not a set or whose volumes are all there.
std::vector<std::string> MissingSevenZipVolumes(const std::string& path);
