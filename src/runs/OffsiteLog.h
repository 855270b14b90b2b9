#pragma once

#include <string>
#include <vector>

#include "runs/Catalogue.h"

// The second copy keeps its record in the run logs, after the END line (a
// note there changes nothing of the run): a line for each copy verified at a
// destination, and one for each attempt that failed. Nothing else holds it,
// so there is no second file to lose.
std::string LogOffsiteCopiedLine(const std::string& destination);
std::string LogOffsiteFailedLine(const std::string& destination, const std::string& reason);

// What a log says of its archive's second copy at one destination.
struct TOffsiteRecord {
  // The archive passed its test (or was made unstopped while tests were
  // off): worth a second copy.
  bool Eligible = false;
  bool Copied = false;
  int Failures = 0;  // attempts logged since the END line
};
TOffsiteRecord ReadOffsiteRecord(const std::string& logPath, const std::string& destination, bool testRequired);

// Appends the line to a log that has ended; control characters become "?".
// False when it could not be written whole.
bool AppendLogNote(const std::string& logPath, const std::string& line);

// Failure lines kept in one log: each one pushes the END line further from
// the end, which the catalogue reads a bounded tail for.
constexpr int kOffsiteFailuresLogged = 3;

// The archives that wait for their copy at the destination, oldest first:
// of the newest `kept` archives those eligible and not yet copied there.
std::vector<const TCatalogueEntry*> ArchivesAwaitingCopy(const TCatalogue& catalogue, const std::string& destination,
                                                         std::size_t kept, bool testRequired);
