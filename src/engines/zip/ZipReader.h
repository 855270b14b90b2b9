#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engines/zip/ZipDirectoryReader.h"
#include "engines/zip/ZipRecords.h"

// Reads the directory and the comment of a ZIP archive and stores a changed
// comment. Entry names use "/" between folders.
class TZipReader {
 public:
  TZipReader() = default;
  virtual ~TZipReader() = default;
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  const std::string& ZipName() const { return zipName_; }
  // Another name drops the loaded directory and a pending comment.
  void SetZipName(const std::string& name);
  // Drops the loaded directory, keeping the name: LoadDirectory reads it
  // again. A writer's directory of many files is worth memory no longer
  // once the archive is made.
  void ReleaseDirectory();
  // Hands the loaded directory over and releases it.
  TZipDirectory TakeDirectory();

  // Loads the end record and the directory, unless they are loaded and the
  // file has not changed since. An archive without an end record reads as
  // empty (izAssumeMulti); a directory that cannot be read nor rebuilt from
  // the local headers raises EBadZipFile. DirectoryDamage tells whether what
  // was read is the archive's whole directory.
  void LoadDirectory();
  TZipDamage DirectoryDamage() const { return directory_.Damage; }

  int EntryCount() const { return static_cast<int>(directory_.Entries.Count()); }
  const TZipHeaderInfo& Entry(int index) const;
  std::string EntryFullName(int index) const;
  // The same into a buffer that a loop over many entries reuses.
  void EntryFullName(int index, std::string& into) const;
  std::uint64_t EntryUncompressedSize(int index) const { return Entry(index).UncompressedSize; }
  std::uint64_t EntryCompressedSize(int index) const { return Entry(index).CompressedSize; }
  // "STOR", "DEF", ...; a method without a name gives its number.
  std::string EntryMethodName(int index) const;
  // The loaded archive is a volume set (its end record is not on volume 0).
  bool IsVolumeSet() const { return directory_.VolumeSet; }
  // The volume of the end record (from 0): the last of a set, 0 for one file.
  std::uint32_t LastDisk() const { return directory_.End.ThisDisk; }

  bool HasArchiveComment() const { return !directory_.End.Comment.empty(); }
  // UTF-8; a comment that is not valid UTF-8 is read as Windows-1251.
  std::string ArchiveComment() const;
  // Keeps at most 65535 bytes, cut at a character boundary; marks the
  // comment modified unless it is the current text.
  void SetArchiveComment(const std::string& comment);
  bool ArchiveCommentModified() const { return directory_.End.Modified; }
  // Writes a modified comment into the archive through a temporary file that
  // replaces it only when complete. A volume set or a damaged archive is
  // refused with EZipException and left as it is.
  void CommitChanges();
  // Raises EZipException naming the damage unless the loaded directory is the
  // archive's whole one, which a rewrite needs: it keeps only what was read.
  void RequireWholeDirectory() const;

  TIncompleteZipMode IncompleteZipMode = izAssumeMulti;
  std::function<void(int Percent)> OnTotalPercentDone;
  std::function<void()> ProcessMessages;

 protected:
  const TZipDirectory& Directory() const { return directory_; }
  // Raises EZipException when the archive is no longer the file that was
  // loaded: a rewrite must not put old entries over another program's work.
  void RequireUnchangedSinceLoad() const;
  // Makes an archive just written the loaded one.
  void AdoptWrittenArchive(const std::string& zipName, TZipDirectory written);
  void CallProcessMessages() const {
    if (ProcessMessages) ProcessMessages();
  }

 private:
  struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static std::optional<FileStamp> StampOf(const std::string& path);

  std::string zipName_;
  TZipDirectory directory_;
  bool loaded_ = false;
  std::optional<FileStamp> stamp_;
};
