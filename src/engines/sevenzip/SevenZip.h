#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engines/sevenzip/ESevenZipException.h"
#include "engines/sevenzip/SevenZipExtractSink.h"
#include "platform/DateTime.h"

class TSevenZipLibrary;

// Options of Add (a set: combine with |).
enum TAddOption : unsigned {
  AddRecurseDirs = 1u << 0,        // a wildcard entry also scans its subfolders
  AddSolid = 1u << 1,              // one solid block
  AddStoreOnlyFilename = 1u << 2,  // names without folders; no folder items from scans
  AddEncryptFilename = 1u << 3,    // with a password, also the names are enciphered
};

// One item of an archive as the library describes it.
struct TSevenZipItem {
  std::string Path;       // UTF-8, as List reports it
  std::string PathBytes;  // the name's own bytes: a Linux name need not be UTF-8
  bool IsFolder = false;
  std::uint64_t Size = 0;
  std::uint64_t PackedSize = 0;  // 0 for all but the first file of a solid block
  std::uint32_t Attributes = 0;  // with bit 0x8000 set, st_mode in the high 16 bits
  std::optional<std::uint32_t> Crc;
  std::uint64_t ModifiedTicks = 0;  // 100 ns since 1601-01-01 UTC; 0 when not stored
  std::string Method;
  bool Encrypted = false;
};

// Writes 7z archives, lists their contents and extracts or tests their items
// through the 7-Zip library. Works on the caller's thread; events are raised
// from inside Add and List, on that thread.
class TSevenZip {
 public:
  // Codes of OnMessage; the text of each is MessageText(code).
  enum TErrorCode : int {
    kSuccess = 0,
    kFileNotFound = 1,
    kUserCanceled = 6,
    kNoFilesToAdd = 10,
    kCouldNotCreateFile = 11,
    kCouldNotReadFile = 12,
    kCouldNotWriteArchive = 13,
    kFileChanged = 14,
  };
  static const char* MessageText(int code);
  // The verdict Extract gives an item; the library's other codes are faults.
  static constexpr int kItemOk = 0;
  static std::string ItemResultText(int result);

  // Loads the library from the usual places (see TSevenZipLibrary) or from
  // the given candidates; throws ESevenZipException when none can be used.
  TSevenZip();
  explicit TSevenZip(const std::vector<std::string>& libraryCandidates);
  ~TSevenZip();
  TSevenZip(const TSevenZip&) = delete;
  TSevenZip& operator=(const TSevenZip&) = delete;

  // Writes a new archive SZFileName from Files, under a temporary name that
  // it leaves for SZFileName only when the archive is complete and on the
  // disk; a file of that name is never replaced. Returns the library's result
  // (0 = success, non-zero after a cancel or a failure, each reported through
  // OnMessage), or -1 when Files selects nothing; nothing is left on the disk
  // then. Throws ESevenZipException when the archive file cannot be created,
  // or cannot take its name (the message says where it was kept).
  int Add();
  // Fills Files with the items of archive SZFileName (folders end in "/")
  // and raises OnListfile for each; returns their number, or -1 when the
  // file cannot be opened as a 7z archive.
  std::int64_t List();
  // The items of archive SZFileName with everything the library stores of
  // them; none when it cannot be opened as a 7z archive. SZFileName may name
  // any volume of a set ("Data01.7z.001", ...): the set is read as one.
  std::optional<std::vector<TSevenZipItem>> ListItems();
  // Decodes the items of archive SZFileName with the given indexes (every one
  // when the list is empty), handing their bytes to the sink, or only
  // checking them (testOnly). Returns the library's result (0 when it went
  // through; the items' own verdicts go to the sink), or -1 when the archive
  // cannot be opened. Cancel stops it; the sink is called from the library's
  // threads.
  int Extract(std::vector<std::uint32_t> indexes, bool testOnly, ISevenZipExtractSink& sink);
  // Asks a running Add or Extract to stop at its next progress report. Safe
  // from any thread.
  void Cancel() { cancelRequested_ = true; }

  std::string SZFileName;
  unsigned AddOptions = 0;
  unsigned LZMACompressStrength = 5;  // 0..9
  unsigned LZMAStrength = 0;          // dictionary as a power of two; 0 = the level's
  std::string Password;
  std::string AddRootDir;             // removed from the front of stored names
  std::uint64_t VolumeSize = 0;       // 0 = one archive file
  std::int64_t NumberOfFiles = -1;    // found by the last List
  // What makes archive SZFileName less than whole, as the library and the
  // volumes of a set tell it at the last ListItems (also when it could not
  // open the archive) and the last Extract, in English, "; " between faults;
  // empty when nothing does.
  std::string ArchiveDamage;
  std::uint64_t BytesWritten = 0;     // of the archive by the last Add, also when it failed
  // The archive last opened has enciphered names: it cannot be listed, or is
  // listed wrongly, without the right Password.
  bool NamesEncrypted = false;

  // Path names to add ("*" names select from a folder, see GatherItems); the
  // item names after List.
  std::vector<std::string> Files;
  int ErrorCode = kSuccess;               // of the last OnMessage
  std::atomic<int> SystemErrorCode{0};    // errno of the last failed file operation

  // Once per Add, before compression: the total bytes of the items.
  std::function<void(std::int64_t MaxProgress)> OnPreProgress;
  // Once for every file stored (not for folders): its full path and size, at
  // the first progress report after the library opened it, or at the end of
  // the update for empty files and files opened after the last report.
  std::function<void(const std::string& Filename, std::int64_t Filesize)> OnAddfile;
  // Bytes of the whole update done so far, and of the current file.
  std::function<void(const std::string& Filename, std::int64_t FilePosArc, std::int64_t FilePosFile)> OnProgress;
  std::function<void(int ErrCode, const std::string& Message, const std::string& Filename)> OnMessage;
  // Once for every name of Files that selects nothing that can be stored (not
  // for "*" names): missing, or neither a file nor a folder. Before
  // OnPreProgress, so that a caller can tell the user what the archive lacks;
  // during the update for a file that is gone, or is no longer a regular
  // file, when the library comes to read it (it is stored empty).
  std::function<void(const std::string& Filename)> OnNoSuchFile;
  std::function<void(const std::string& Filename, std::int64_t Fileindex, std::int64_t FileSizeU,
                     std::int64_t FileSizeP, std::int64_t Fileattr, std::int64_t Filecrc,
                     const std::string& Filemethod, TDateTime FileTime)>
      OnListfile;
  // Once the library has written the whole archive, before it is forced to
  // the disk and takes its name: the file it was written into (the last
  // volume of a set), to which the caller may append.
  std::function<void(const std::string& WrittenFile)> OnArchiveWritten;
  // May change the name an item is stored under.
  std::function<void(unsigned FileIndex, std::string& OldFileName)> OnSetAddName;

 private:
  friend class TMyArchiveUpdateCallback;

  void ReportMessage(int code, const std::string& fileName);
  // Opens archive SZFileName in the reading handler; false after reporting why not.
  bool OpenArchive();
  // Adds what the library found wrong with the open archive to ArchiveDamage.
  void NoteArchiveFaults();
  TSevenZipItem ReadItem(std::uint32_t index);

  std::unique_ptr<TSevenZipLibrary> library_;
  std::atomic<bool> cancelRequested_{false};
};
