#pragma once

#include <optional>
#include <string>

#include "engines/zip/ZipReader.h"
#include "runs/ArchiverView.h"
#include "runs/Catalogue.h"
#include "runs/MessageTable.h"

// What status panel 2 shows for a selected entry: a ZIP archive's comment,
// the comment block of a 7z archive, nothing for a lone log; image 1 when
// the archive cannot be read.
struct TCommentDisplay {
  std::string Text;
  StatusImage Image = StatusImage::None;
};
TCommentDisplay DescribeComment(TZipReader& reader, const tNoltItem& item);

// The comment of a ZIP archive before the user edits it, or why it cannot be
// changed (a volume set, whose volumes are never rewritten; a damaged file,
// which a rewrite would cut down to what could be read).
struct TCommentEdit {
  bool Editable = false;
  std::string Text;
};
// Empty for an entry that is not a ZIP archive: the command ignores it.
std::optional<TCommentEdit> BeginCommentEdit(TZipReader& reader, const tNoltItem& item,
                                             const TMessageTable& runText);
// Stores the comment and gives the file back its catalogue time, so the
// order of the archives and the schedule stay as they were. Empty on
// success, else the reason.
std::optional<std::string> CommitCommentEdit(TZipReader& reader, const tNoltItem& item,
                                             const std::string& comment);
