#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "remote/RemoteItem.h"

// How much of one folder listing is read: far more than real folders hold,
// and a bound on what a server that never ends a listing can make the
// program keep. Entries are listed items; bytes are what the server sent
// for the listing (FTP) or the names it listed (SFTP).
struct TListingLimits {
  std::size_t Entries = 200000;
  std::size_t Bytes = std::size_t{64} << 20;
};

// A folder listing as far as it was read within its limits: the items, the
// lines the server sent that named nothing understood, and why it ended
// before the folder's end, if it did.
class TRemoteListing {
 public:
  explicit TRemoteListing(TListingLimits limits = {}) : limits_(limits) {}

  // Counts bytes the listing took; false once past the limit, which cuts it.
  bool CountBytes(std::size_t bytes);
  // False once the listing holds as many entries as it may, which cuts it.
  bool Add(TRemoteItem item);
  void AddNotUnderstood(std::string_view line);

  std::vector<TRemoteItem> Items;
  // The first lines not understood, each cut to a readable length.
  const std::vector<std::string>& NotUnderstood() const { return notUnderstood_; }
  std::size_t NotUnderstoodCount() const { return notUnderstoodCount_; }
  // Empty, or where the listing was cut ("after 200000 entries").
  const std::string& CutShort() const { return cutShort_; }

 private:
  TListingLimits limits_;
  std::size_t bytes_ = 0;
  std::vector<std::string> notUnderstood_;
  std::size_t notUnderstoodCount_ = 0;
  std::string cutShort_;
};
