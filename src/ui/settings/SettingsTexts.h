#pragma once

#include <string>
#include <string_view>

#include "runs/MessageTable.h"

// The settings dialog's message tables, each translated under its name.
struct TSettingsTexts {
  TMessageTable InfoText;      // the delete question and the overlap warning
  TMessageTable CompressText;  // the names of the compression levels 0..9
  TMessageTable PriorityText;  // the names of the priorities 0..3
  TMessageTable btnConect;     // the caption of the connection button: connect, disconnect
  TMessageTable DialogText;    // the checks and the connection
  TMessageTable ReasonText;    // the phrases of a connection's failure (RemoteReasons.h)
  TMessageTable OffsiteText;   // the second copy's test (runs/OffsiteText.h)
};

enum InfoTextEntry : std::size_t { itDeleteRowQuestion = 0, itPeriodsOverlap = 1 };
enum ConnectCaption : std::size_t { ccConnect = 0, ccDisconnect = 1 };
enum DialogTextEntry : std::size_t {
  dtNotAWholeNumber = 0,
  dtVolumeSize = 1,
  dtBadExclusionMask = 2,
  dtRelativeArchiveFolder = 3,
  dtCreateArchiveFolder = 4,
  dtArchiveFolderNotMade = 5,
  dtArchiveFolderIsAFile = 6,
  dtZeroInterval = 7,
  dtPeriodCount = 8,
  dtEndBeforeBegin = 9,
  dtNotAllSaved = 10,
  dtFtpNotConfigured = 11,
  dtConnectError = 12,
  dtNewHostKey = 13,
  dtChangedHostKey = 14,
  dtLineBreak = 15,
  dtPasswordNotStorable = 16,
  dtTooLong = 17,
  dtFileNotWritten = 18,
  dtTooManyPeriods = 19,
  dtUnallowedSymbol = 20,
  dtPasswordTooLong = 21,
  dtWaitingForServer = 22,
  dtPickSourceFile = 23,
  dtReplacePeriods = 24,
  dtPasswordsDiffer = 25,
  dtArchivePasswordNotStored = 26,
  dtKeyPassphraseNotStored = 27,
};

TSettingsTexts BuiltInSettingsTexts();

// The cipher's refusal of a password in the dialog's words.
std::string PasswordRefusalText(std::string_view refusal, const TMessageTable& dialogText);
