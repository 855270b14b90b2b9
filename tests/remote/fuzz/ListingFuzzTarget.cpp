/*
 * Checks the FTP listing reader on arbitrary bytes, in both the List and Mlsd formats. Each format
 * reads the input twice: once in a single piece, and once in pieces whose size comes from the
 * first input byte. Both readings must keep the listing's invariants, and when both finish they
 * must yield the same items. A broken rule ends the process.
 */
#include "ListingFuzzTarget.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "remote/FtpListing.h"

namespace {

// Small, so that short inputs reach them, and past the longest line read.
constexpr TListingLimits kLimits{40, 20000};
// The bound on the length of a not-understood line the listing keeps.
constexpr std::size_t kKeptLineBytes = 200;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  // Abort so that the fuzzer records the input as a crash.
  std::abort();
}

struct TRead {
  TRemoteListing Listing{kLimits};
  bool Complete = true;  // every piece was taken
};

TRead Read(TFtpListingFormat format, std::string_view bytes, std::size_t piece, TDateTime now) {
  TRead read;
  TFtpListingReader reader(format, read.Listing, now);
  // Feeding stops at the first piece the reader refuses; Finish runs only when every piece was
  // taken.
  for (std::size_t at = 0; at < bytes.size() && read.Complete; at += piece) {
    read.Complete = reader.Feed(bytes.substr(at, piece));
  }
  if (read.Complete) read.Complete = reader.Finish();
  return read;
}

void CheckListing(const TRead& read) {
  const TRemoteListing& listing = read.Listing;
  Check(listing.Items.size() <= kLimits.Entries, "more entries than the limit");
  // A reading is incomplete exactly when the listing names a reason for the cut.
  Check(read.Complete == listing.CutShort().empty(), "a listing cut without a reason, or the reverse");
  Check(listing.NotUnderstood().size() <= listing.NotUnderstoodCount(), "more lines kept than counted");
  for (const auto& line : listing.NotUnderstood()) Check(line.size() <= kKeptLineBytes, "a kept line too long");
  for (const TRemoteItem& item : listing.Items) {
    Check(!item.Name.empty(), "an item without a name");
    Check(item.Name.find('\n') == std::string::npos, "a name across lines");
    Check(std::isfinite(item.Modified), "a time that is no number");
  }
}

bool SameItems(const TRemoteListing& one, const TRemoteListing& other) {
  if (one.Items.size() != other.Items.size()) return false;
  for (std::size_t index = 0; index < one.Items.size(); ++index) {
    const TRemoteItem& a = one.Items[index];
    const TRemoteItem& b = other.Items[index];
    // The times are compared exactly, so the pieces must not change how a time is read.
    if (a.Name != b.Name || a.Size != b.Size || a.Kind != b.Kind || a.Modified != b.Modified) return false;
  }
  return one.NotUnderstoodCount() == other.NotUnderstoodCount();
}

}  // namespace

void ReadListingBytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  // A piece of 1 to 16 bytes: a first byte of 37 gives 37 % 16 + 1 = 6.
  const std::size_t piece = data[0] % 16 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A fixed now, so readings that depend on the current date give the same result on every run.
  const TDateTime now = platform::EncodeDateTime({2024, 3, 10, 12, 0, 0, 0});
  for (const auto format : {TFtpListingFormat::List, TFtpListingFormat::Mlsd}) {
    // One more than the input length gives a single piece, and a nonzero step even for empty
    // input.
    const TRead whole = Read(format, bytes, bytes.size() + 1, now);
    const TRead inPieces = Read(format, bytes, piece, now);
    CheckListing(whole);
    CheckListing(inPieces);
    // Where the pieces end must not change what a listing says.
    if (whole.Complete && inPieces.Complete) Check(SameItems(whole.Listing, inPieces.Listing), "pieces differ");
  }
}
