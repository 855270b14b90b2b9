#pragma once

#include <string>

// "Data" + the number with at least two digits: Data01, Data100.
std::string ArchiveBaseName(int number);
// ".zip" for the ZIP writer (also for a type the settings do not know), ".7z"
// for the 7-Zip library.
std::string ArchiveExtension(int archiverType);

// The first number from 1 whose archive of either kind, log, volumes and
// temporary files are all missing from the folder, letter case not
// significant; numbers freed by deleted archives are used again. Past 9999
// the search goes on, so an existing archive is never overwritten.
int ChooseArchiveNumber(const std::string& archiveFolder);

// Gives the volumes of a set whose last part is numbered (Data01.003) the
// names "Data01.zip", "Data01.z02", "Data01.z01". A last part that already
// ends in ".zip" changes nothing; a name that is taken is not overwritten.
void ConvertVolumeNames(const std::string& finalName);
