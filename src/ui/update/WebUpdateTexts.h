#pragma once

#include <cstddef>

#include "runs/MessageTable.h"

// The update window's message tables, translated as "ButtonText", "InfoText",
// "MsgText" and "NoticeText" of "WebUpdateForm".
namespace update {

enum ButtonTextIndex : std::size_t { btCheck = 0, btDownload = 1, btInstall = 2, btStop = 3 };
TMessageTable BuiltInButtonText();

enum WebInfoTextIndex : std::size_t {
  wiPressCheck = 0,
  wiPressDownload = 1,
  wiPressInstall = 2,
  wiTryLater = 3,
  wiCheckAnotherTime = 4,
  wiChecking = 5,
  wiInformationError = 6,
  wiNoNewerVersion = 7,
  wiNewerVersion = 8,
  wiDownloadFailed = 9,
  wiDownloaded = 10,
  wiDownloading = 11,
};
TMessageTable BuiltInInfoText();

enum MsgTextIndex : std::size_t { mtDownloadAgain = 0, mtRestart = 1, mtUpdateQuestion = 2 };
TMessageTable BuiltInMsgText();

// Texts for what "InfoText" has no entry for, translated as "NoticeText".
enum NoticeTextIndex : std::size_t {
  ntNoSignedUpdate = 0,
  ntRunActive = 1,
  ntServersUnreachable = 2,
  ntCheckNetwork = 3,
};
TMessageTable BuiltInNoticeText();

}  // namespace update
