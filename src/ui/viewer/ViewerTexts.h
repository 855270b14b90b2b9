#pragma once

#include <cstddef>

#include "runs/MessageTable.h"

// The viewer's texts that no control shows by itself, translated as the table
// "ViewerText" of "Form4".
enum ViewerTextIndex : std::size_t {
  vtFiles = 0,
  vtFilesAndFolders = 1,
  vtSearchTitle = 2,
  vtSearchPrompt = 3,
  vtFileNotFound = 4,
  vtNoMoreFiles = 5,
  vtArchiveNotOpened = 6,
  vtArchiveDamaged = 7,
  vtFileNotRead = 8,
  vtFileNotSaved = 9,
  vtNotARegularFile = 10,
  vtLogTooLarge = 11,
  vtChooseFolder = 12,
  vtTesting = 13,
  vtExtracting = 14,
  vtTestSummary = 15,
  vtExtractSummary = 16,
  vtStopped = 17,
  vtMoreFailures = 18,
  vtCannotRestore = 19,
  vtPasswordPrompt = 20,
  vtWrongPassword = 21,
};

TMessageTable BuiltInViewerText();
