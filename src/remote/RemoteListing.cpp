/*
 * Fills one folder listing while bounding its size. Byte and entry limits cut it and record the
 * first reason. Every line not understood is counted, but only the first few are kept.
 */
#include "remote/RemoteListing.h"

#include "platform/TextCodec.h"

namespace {

// A handful of lines shows what the server sends; the count tells the rest.
constexpr std::size_t kNotUnderstoodKept = 20;
constexpr std::size_t kShownLineBytes = 200;

}  // namespace

bool TRemoteListing::CountBytes(std::size_t bytes) {
  bytes_ += bytes;
  if (bytes_ <= limits_.Bytes) return true;
  // Bytes are added before the check, so the call that crosses the limit already returns false;
  // only the first cut sets the reason.
  if (cutShort_.empty()) cutShort_ = "after " + std::to_string(limits_.Bytes) + " bytes";
  return false;
}

bool TRemoteListing::Add(TRemoteItem item) {
  if (Items.size() >= limits_.Entries) {
    if (cutShort_.empty()) cutShort_ = "after " + std::to_string(limits_.Entries) + " entries";
    return false;
  }
  Items.push_back(std::move(item));
  return true;
}

void TRemoteListing::AddNotUnderstood(std::string_view line) {
  ++notUnderstoodCount_;
  if (notUnderstood_.size() < kNotUnderstoodKept) {
    notUnderstood_.push_back(platform::CutAtCharacter(line, kShownLineBytes));
  }
}
