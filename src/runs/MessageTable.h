#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// A numbered table of user-visible texts that the translation system replaces
// as a unit; built-in texts are Bulgarian, a line break is a carriage return.
class TMessageTable {
 public:
  explicit TMessageTable(std::vector<std::string> texts) : texts_(std::move(texts)) {}

  const std::string& operator[](std::size_t index) const { return texts_.at(index); }
  std::size_t Count() const { return texts_.size(); }
  // An index past the end is ignored, so a longer translation changes nothing else.
  void Replace(std::size_t index, std::string text) {
    if (index < texts_.size()) texts_[index] = std::move(text);
  }

 private:
  std::vector<std::string> texts_;
};

// The main window's "InfoText" table, entries 0..33.
enum InfoTextIndex : std::size_t {
  itExitQuestion = 0,
  itUnfinished = 1,
  itError = 2,
  itFileCount = 3,
  itTotalSize = 4,
  itAllSpace = 5,
  itWillBeDeletedOne = 6,
  itWillBeDeletedMany = 7,
  itNotEnoughSpace = 8,
  itLastRunFailedHint = 9,
  itLastArchiveHint = 10,
  itArchivingInHint = 11,
  itNewArchiveCaption = 12,
  itAttentionTitle = 13,
  itErrorTitle = 14,
  itOverdueWarning = 15,
  itLastRunFailedWarning = 16,
  itScanningFiles = 17,
  itNoFilesArchived = 18,
  itNoFilesArchivedBalloon = 19,
  itAddedWithErrors = 20,
  itAddedWithErrorsBalloon = 21,
  itAddedFiles = 22,
  itPercentDone = 23,
  itDeleteQuestion = 24,
  itOpening = 25,
  itArchivingStopped = 26,
  itPause = 27,
  itNotConfigured = 28,
  itDownloading = 29,
  itScheduledComment = 30,
  itStartupComment = 31,
  itManualComment = 32,
  itCommentPrompt = 33,
};

TMessageTable BuiltInInfoText();

// Texts for failures "InfoText" has no entry for; the window
// translates this table as "RunText" like its "InfoText".
enum RunTextIndex : std::size_t {
  rtFreeSpaceUnknown = 0,
  rtLogNotCreated = 1,
  rtRunFailed = 2,
  rtVolumeSetComment = 3,
  rtFolderMissing = 4,
  rtFolderBusy = 5,
  rtFolderUnreadable = 6,
  rtRunStopped = 7,
  rtArchiveGone = 8,
  rtPriorityRefused = 9,
  rtShutdownRefused = 10,
  rtFileNotDeleted = 11,
  rtWaitingForWindow = 12,
  rtRunStoppedPartly = 13,
  rtLogNotWritten = 14,
  rtRunInProgress = 15,
  rtWindowOpen = 16,
  rtNoAnswer = 17,
  rtTestingArchive = 18,
  rtTestNotFinished = 19,
  rtAllowanceTooSmall = 20,
  rtStopping = 21,
  rtNoSources = 22,
  rtNoFolderChosen = 23,
  rtNoArchivePassword = 24,
};

TMessageTable BuiltInRunText();
