#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engines/zip/ZipWriter.h"
#include "support/TempDir.h"

namespace ziptest {

// Text that deflate shrinks well.
std::string TextBytes(std::size_t size);

// Python's zipfile view of the archive; see read_with_zipfile.py.
testsupport::CommandResult ReadWithPython(const std::string& archive, const std::string& root);
testsupport::CommandResult Run(const std::string& tool, const std::string& archive);

// Runs the build in a child process whose files may not grow past limit
// bytes; returns 0 when the build raised ENotEnoughRoom there.
int BuildUnderFileSizeLimit(TZipWriter& writer, unsigned long limit);

// Everything a writer reported through its events, in order.
struct WriterEvents {
  std::vector<std::string> noSuchFile;
  std::vector<std::pair<TSkipReason, std::string>> skipped;
  std::vector<std::string> started;
  std::vector<std::string> ended;
  std::vector<int> percents;
  std::vector<std::string> messages;
  // Every event in the order it came, as "start <name>", "end <name>",
  // "skip <reason> <name>", "missing <name>", "message <name>" and
  // "progress" (a run of progress reports in a row counts once).
  std::vector<std::string> sequence;
  int completedWith = -1;
  // Answer of OnSkippingFile for open failures.
  int retriesToGrant = 0;
  // OnStartZip answers Skip from this call on (1-based); 0 never.
  int skipFromStart = 0;

  void Attach(TZipWriter& writer);
};

}  // namespace ziptest
