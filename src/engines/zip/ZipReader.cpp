/*
 * Keeps one loaded directory together with a stamp (device, inode, modification time in
 * nanoseconds, size) of the file it came from. LoadDirectory rereads only when the stamp differs,
 * carrying a modified comment across. CommitChanges reloads, copies every entry to a replacement
 * output, writes a new central directory with the comment, checks that the archive is unchanged
 * since loading, then adopts the written file and its directory.
 */
#include "engines/zip/ZipReader.h"

#include <sys/stat.h>

#include <array>

#include "engines/zip/ZipArchiveOutput.h"
#include "engines/zip/ZipCentralDirectory.h"
#include "engines/zip/ZipEntryCopier.h"
#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipProgress.h"
#include "platform/FileFacts.h"
#include "platform/TextCodec.h"

namespace {

// Indexed by compression method number, 0 to 8.
constexpr std::array<const char*, 9> kMethodNames = {"STOR", "SHR", "RED1", "RED2", "RED3",
                                                     "RED4", "IMP", "TOK",  "DEF"};

}  // namespace

void TZipReader::SetZipName(const std::string& name) {
  // Only the very same name (case-sensitive here) of an unchanged file keeps
  // what is loaded: a deleted or replaced archive must be read anew.
  if (name == zipName_ && (!loaded_ || StampOf(name) == stamp_)) return;
  zipName_ = name;
  directory_ = {};
  loaded_ = false;
  stamp_.reset();
}

void TZipReader::ReleaseDirectory() {
  directory_ = {};
  loaded_ = false;
  stamp_.reset();
}

TZipDirectory TZipReader::TakeDirectory() {
  TZipDirectory taken = std::move(directory_);
  ReleaseDirectory();
  return taken;
}

std::optional<TZipReader::FileStamp> TZipReader::StampOf(const std::string& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(facts.st_dev), static_cast<std::uint64_t>(facts.st_ino),
                   static_cast<std::int64_t>(facts.st_mtim.tv_sec) * 1000000000 + facts.st_mtim.tv_nsec,
                   static_cast<std::uint64_t>(facts.st_size)};
}

void TZipReader::RequireUnchangedSinceLoad() const {
  if (StampOf(zipName_) == stamp_) return;
  throw EZipException("The archive " + zipName_ + " was changed by another program meanwhile, so it was not "
                      "rewritten and is left as it is");
}

void TZipReader::LoadDirectory() {
  const auto stamp = StampOf(zipName_);
  // A file that cannot be stat'ed has no stamp, so it is always read again.
  if (loaded_ && stamp && stamp == stamp_) return;
  // A comment set before loading is still to be stored.
  std::optional<std::string> pendingComment;
  // The directory is cleared just below, so a comment set before loading is saved first.
  if (directory_.End.Modified) pendingComment = directory_.End.Comment;
  directory_ = {};
  loaded_ = false;
  try {
    directory_ = ReadZipDirectory(zipName_, IncompleteZipMode, ProcessMessages);
  } catch (const EIncompleteZip&) {
    directory_ = {};
    directory_.Damage = TZipDamage::NoEndRecord;
  } catch (...) {
    // Any other failure leaves loaded_ false and no entries, so the next call tries again.
    directory_ = {};
    throw;
  }
  loaded_ = true;
  // The stamp was taken before the read, so a change made during the read shows at the next
  // comparison.
  stamp_ = stamp;
  // The pending comment counts as a change only if it differs from the one the archive holds.
  if (pendingComment && *pendingComment != directory_.End.Comment) {
    directory_.End.Comment = *pendingComment;
    directory_.End.Modified = true;
  }
}

const TZipHeaderInfo& TZipReader::Entry(int index) const {
  if (index < 0 || index >= EntryCount()) throw EListError(index);
  return directory_.Entries[static_cast<std::size_t>(index)];
}

std::string TZipReader::EntryFullName(int index) const {
  std::string name;
  EntryFullName(index, name);
  return name;
}

void TZipReader::EntryFullName(int index, std::string& into) const {
  into = zipformat::DecodedName(Entry(index));
}

std::string TZipReader::EntryMethodName(int index) const {
  const auto method = Entry(index).CompressionMethod;
  // Method 8 gives "DEF"; method 12, having no name, gives "12".
  return method < kMethodNames.size() ? kMethodNames[method] : std::to_string(method);
}

std::string TZipReader::ArchiveComment() const { return platform::DecodeText(directory_.End.Comment); }

void TZipReader::SetArchiveComment(const std::string& comment) {
  const std::string stored = platform::CutAtCharacter(comment, zipformat::kMaxCommentLength);
  // Compared with the decoded text, so setting the current comment again leaves Modified as it
  // was.
  if (stored == ArchiveComment()) return;
  directory_.End.Comment = stored;
  directory_.End.Modified = true;
}

void TZipReader::CommitChanges() {
  if (!directory_.End.Modified) return;
  if (!platform::FileExists(zipName_)) throw EZipException("Cannot open " + zipName_ + ": no such archive");
  // The reload keeps the pending comment and brings in any change made to the file since the last
  // load.
  LoadDirectory();
  if (IsVolumeSet()) {
    throw EZipException("The comment of a volume set cannot be changed: " + zipName_ + " was left as it is");
  }
  RequireWholeDirectory();
  ZipProgress progress(OnTotalPercentDone);
  // Progress runs over compressed sizes, since CopyZipEntries advances it by the bytes it copies.
  for (const auto& entry : directory_.Entries) progress.AddToTotal(entry.CompressedSize);
  ZipArchiveOutput output(zipName_, ZipArchiveOutput::Placement::Replace, [this] { CallProcessMessages(); });
  TZipDirectory written;
  written.Entries = CopyZipEntries(zipName_, directory_.Entries, output,
                                   [&progress](std::uint64_t bytes) { progress.Advance(bytes); });
  written.End = WriteCentralDirectory(output, written.Entries, directory_.End.Comment);
  // Checked before Finish, so an archive changed meanwhile is not replaced.
  RequireUnchangedSinceLoad();
  AdoptWrittenArchive(output.Finish(), std::move(written));
  progress.Finish();
}

void TZipReader::RequireWholeDirectory() const {
  if (directory_.Damage == TZipDamage::None) return;
  throw EZipException("The archive " + zipName_ + " is damaged (" + DescribeZipDamage(directory_.Damage) +
                      "), so it was not rewritten and is left as it is");
}

void TZipReader::AdoptWrittenArchive(const std::string& zipName, TZipDirectory written) {
  zipName_ = zipName;
  directory_ = std::move(written);
  loaded_ = true;
  // The new stamp keeps the next LoadDirectory from rereading the file just written.
  stamp_ = StampOf(zipName_);
}
