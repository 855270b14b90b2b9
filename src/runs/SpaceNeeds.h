#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/ArchiverSettings.h"
#include "runs/Catalogue.h"
#include "runs/LocaleFormat.h"
#include "runs/MessageTable.h"

// Bytes this user may still write in a folder; empty when that cannot be read.
using FreeBytesQuery = std::function<std::optional<std::int64_t>(const std::string& folder)>;
// Bytes of the files the next run is to pack, as they are now.
using SourceBytesQuery = std::function<std::int64_t()>;

// The room the next archive needs and the archives to delete for it.
struct TSpaceNeeds {
  std::optional<std::int64_t> FreeBytes;  // empty: unreadable, so nothing is deleted
  std::int64_t NeededBytes = 0;
  std::vector<std::string> ToDelete;      // FileName of each, oldest first
  bool Sufficient = false;
  // Short only because of the allowance: the disk itself has the room.
  bool AllowanceIsTheLimit = false;
};

// The next archive is expected to be as large as the largest of the three
// newest plus the configured growth. A run among them that made no archive
// counts with what it found it needed, yet, when the sources can be measured,
// no more than they hold now: a file added for one day must not cost the
// archives after it. The oldest entries are listed for deletion until the
// estimate fits in the free space and the allowance. The newest good archive
// (tNoltItem::IsGood) is never listed: the allowance may stay short instead.
// When even every deletion leaves the disk too small for the estimate,
// nothing is listed: the run goes on and the disk decides, and a run that
// fails has cost no archive.
TSpaceNeeds ComputeSpaceNeeds(const TCatalogue& catalogue, const ArchiverSettings& settings,
                              const FreeBytesQuery& freeBytes, const SourceBytesQuery& sourceBytes = {});

// Recomputes at most once a minute unless forced, and always while no free
// space is known.
class TSpaceCheck {
 public:
  bool IsDue(bool force, TDateTime now) const;
  void Record(TSpaceNeeds needs, TDateTime now);
  const TSpaceNeeds& Last() const { return last_; }

 private:
  TSpaceNeeds last_;
  std::optional<TDateTime> lastCheck_;
};

// The info panel's space rows.
struct TSpaceFigures {
  std::string Free;
  std::string Granted;
  std::string Needed;
  bool FreeUnknown = false;
};
TSpaceFigures DescribeSpace(const TSpaceNeeds& needs, const ArchiverSettings& settings,
                            const ILocaleFormat& locale, const TMessageTable& infoText,
                            const TMessageTable& runText);

// The info panel's deletion notice; a heading left empty keeps the one shown.
struct TDeletionNotice {
  std::string Heading;
  std::string Text;
  bool Visible = false;
};
TDeletionNotice DescribeDeletions(const TSpaceNeeds& needs, const TMessageTable& infoText,
                                  const TMessageTable& runText);
