#pragma once

#include <string>

#include "platform/DateTime.h"
#include "platform/FileFacts.h"
#include "runs/RunLogFormat.h"
#include "support/TempDir.h"

// A finished run of the past: an archive and its complete log beside it,
// both last written at the moment given.
inline void PlaceArchive(const std::string& path, TDateTime written, const std::string& content = "zip") {
  testsupport::WriteFile(path, content);
  const std::string log = platform::ChangeExtension(path, ".log");
  testsupport::WriteFile(log, LogBeginLine(written) + "\r\n\r\nFound 0 errors!\r\n" + LogEndLine(written) + "\r\n");
  platform::SetLastWriteTime(path, written);
  platform::SetLastWriteTime(log, written);
}
