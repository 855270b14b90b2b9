#pragma once

#include <optional>
#include <string>

// A 7z archive carries its comment as a trailing block: "COMMENT:" and at
// most 90 bytes of the text (cut at a character boundary), with no length
// and no terminator. 7-Zip reads such an archive and warns of the extra data.
bool AppendSevenZipComment(const std::string& archivePath, const std::string& comment);

// The text after the last "COMMENT:" in the last 100 bytes of the file (the
// whole file when it is shorter); empty when there is none, nothing when the
// file cannot be read. Text that is not UTF-8 is read as Windows-1251.
std::optional<std::string> ReadSevenZipComment(const std::string& archivePath);
