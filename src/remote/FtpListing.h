#pragma once

#include <string>
#include <string_view>

#include "platform/DateTime.h"
#include "remote/RemoteItem.h"
#include "remote/RemoteListing.h"

enum class TListLineKind {
  Item,
  Nothing,        // a line that names no item: "total 12", an empty line, the folder itself
  NotUnderstood,  // a line that may name an item, in a form not read
};

struct TListLine {
  TListLineKind Kind = TListLineKind::NotUnderstood;
  TRemoteItem Item;
};

// One line of a detailed FTP listing (LIST): in the style of Unix "ls -l",
// with the date as "Mar 09 14:30", "Mar 09 2021" or "2024-03-09 14:30", or
// of MS-DOS servers. A Unix date without a year is taken as the last such date
// not after now (a day of clock difference allowed).
TListLine ParseFtpListLine(std::string_view line, TDateTime now);

// One line of a machine listing (MLSD, RFC 3659): "fact=value;...; name".
// Its UTC time comes back as local time; an item without one is given now.
// Size and time are optional there: the item says which were told.
TListLine ParseMlsdLine(std::string_view line, TDateTime now);

enum class TFtpListingFormat { List, Mlsd };

// Reads a listing as it arrives, line by line, into a listing within its
// limits; a line too long for any real name is not understood.
class TFtpListingReader {
 public:
  TFtpListingReader(TFtpListingFormat format, TRemoteListing& listing, TDateTime now)
      : format_(format), listing_(listing), now_(now) {}

  // False once the listing is full: the rest need not be read.
  bool Feed(std::string_view bytes);
  // The last line, when the listing did not end it; false as Feed.
  bool Finish();

 private:
  bool TakeLine();

  TFtpListingFormat format_;
  TRemoteListing& listing_;
  TDateTime now_;
  std::string line_;
  bool lineTooLong_ = false;
};
