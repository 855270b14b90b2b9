/*
 * Reads and writes the comment of the selected catalogue entry's archive through one shared ZIP
 * reader. Each ZIP path first points the reader at the entry's file and loads its directory, so
 * the functions need no order of calls between them. Read errors are caught and handed back as the
 * text to show rather than thrown on.
 */
#include "runs/ArchiveComments.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"
#include "runs/SevenZipComment.h"

namespace {

bool HasExtension(const tNoltItem& item, const char* extension) {
  return platform::EqualsIgnoringCase(platform::ExtensionOf(item.FileName), extension);
}

void LoadArchive(TZipReader& reader, const tNoltItem& item) {
  reader.SetZipName(item.FileName);
  reader.LoadDirectory();
}

}  // namespace

TCommentDisplay DescribeComment(TZipReader& reader, const tNoltItem& item) {
  if (HasExtension(item, ".zip")) {
    try {
      LoadArchive(reader, item);
      return {reader.ArchiveComment(), StatusImage::Working};
    } catch (const std::exception& error) {
      return {error.what(), StatusImage::Error};
    }
  }
  if (HasExtension(item, ".7z")) {
    // An absent 7z comment block shows as empty text with the error image.
    const auto comment = ReadSevenZipComment(item.FileName);
    return comment ? TCommentDisplay{*comment, StatusImage::Working} : TCommentDisplay{"", StatusImage::Error};
  }
  // Any other file, such as a lone log, gets empty text and no image.
  return {};
}

std::optional<TCommentEdit> BeginCommentEdit(TZipReader& reader, const tNoltItem& item,
                                             const TMessageTable& runText) {
  if (!HasExtension(item, ".zip")) return std::nullopt;
  try {
    LoadArchive(reader, item);
    // Checked before the whole-directory demand, so a volume set is refused with the run's own
    // text and not with a damage reason.
    if (reader.IsVolumeSet()) return TCommentEdit{false, runText[rtVolumeSetComment]};
    // A throw here, as from a damaged directory, becomes a non-editable result carrying the
    // error's text.
    reader.RequireWholeDirectory();
    return TCommentEdit{true, reader.ArchiveComment()};
  } catch (const std::exception& error) {
    return TCommentEdit{false, error.what()};
  }
}

std::optional<std::string> CommitCommentEdit(TZipReader& reader, const tNoltItem& item,
                                             const std::string& comment) {
  try {
    LoadArchive(reader, item);
    reader.SetArchiveComment(comment);
    reader.CommitChanges();
  } catch (const std::exception& error) {
    return error.what();
  }
  // Kept as it was: the catalogue orders archives by it.
  if (!platform::SetLastWriteNanos(item.FileName, item.WrittenNanos)) return item.FileName + ": " + std::strerror(errno);
  return std::nullopt;
}
