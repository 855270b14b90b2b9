#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runs/FolderSnapshot.h"

// The files of one archive, told by their names: the archive, its volumes, its
// log, and the temporary files the archive and its volumes are written under.
// Only these go with it; "Data01.txt" or "Data01.zip.bak" merely share its
// base name.
enum class ArchiveFileKind { Archive, Volume, Log, Temporary };

// The kind of a file of the archive with the base name given ("Data01"), or
// empty for a file that is none of these. Letter case is not significant, as
// in every lookup in the archive folder.
std::optional<ArchiveFileKind> ArchiveFileKindOf(std::string_view baseName, std::string_view fileName);

// The files of the kinds asked for of one archive in a folder listing.
std::vector<const TFolderSnapshot::File*> ArchiveFilesOf(const TFolderSnapshot& folder,
                                                         const std::string& baseName,
                                                         std::initializer_list<ArchiveFileKind> kinds);

// A temporary file of an archive the runs name ("Data" and a number), which
// only a run that was killed, or a comment change that was, leaves behind.
bool IsLeftoverTemporary(std::string_view fileName);

// Any file of an archive the runs name: archive, volume, log or temporary.
bool IsRunArchiveFile(std::string_view fileName);
