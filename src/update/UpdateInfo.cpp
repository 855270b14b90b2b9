/*
 * Turns the text of an update information file into a tag-to-value table. ParseUpdateInfo decodes
 * the body and splits it into lines, and ReadFieldLine stores each line's tag and value through
 * TUpdateInfo::Set. The accessors then read that table: Text treats a missing tag as empty, and
 * FileSize reads the value as a decimal byte count.
 */
#include "update/UpdateInfo.h"


#include "platform/CaseInsensitive.h"
#include "platform/TextCodec.h"

namespace update {

namespace {

// The field marker must match in its exact letter case. The value marker is searched for in an
// upper-cased copy, so content= and Content= are found too.
constexpr std::string_view kFieldMarker = "META NAME";
constexpr std::string_view kValueMarker = "CONTENT=";
// "=" and the opening quotation mark after the marker.
constexpr std::size_t kTagOpening = 2;
// The opening quotation mark after "CONTENT=".
constexpr std::size_t kValueOpening = 1;

// The text from start up to the next quotation mark, and the position after
// that mark; empty when there is none.
std::optional<std::pair<std::string, std::size_t>> QuotedText(std::string_view line, std::size_t start) {
  if (start > line.size()) return std::nullopt;
  const std::size_t end = line.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::make_pair(std::string(line.substr(start, end - start)), end + 1);
}

void ReadFieldLine(std::string_view line, TUpdateInfo& info) {
  const std::size_t marker = line.find(kFieldMarker);
  if (marker == std::string_view::npos) return;
  const auto tag = QuotedText(line, marker + kFieldMarker.size() + kTagOpening);
  if (!tag) return;
  const std::string upperRest = platform::ToUpperAscii(line.substr(tag->second));
  const std::size_t valueMarker = upperRest.find(kValueMarker);
  if (valueMarker == std::string::npos) return;
  // The offset found in the upper-cased copy is applied to the original line, which relies on the
  // copy having the same length as the text it was made from.
  const auto value = QuotedText(line, tag->second + valueMarker + kValueMarker.size() + kValueOpening);
  if (!value) return;
  info.Set(tag->first, value->first);
}

}  // namespace

std::optional<std::string> TUpdateInfo::Field(std::string_view tag) const {
  const auto found = fields_.find(tag);
  if (found == fields_.end()) return std::nullopt;
  return found->second;
}

std::string TUpdateInfo::Text(std::string_view tag) const { return Field(tag).value_or(std::string()); }

bool TUpdateInfo::HasProductAndVersion() const {
  return !Text(kProductTag).empty() && !Text(kVersionTag).empty();
}

std::optional<std::int64_t> TUpdateInfo::FileSize() const {
  const std::string text = Text(kFileSizeTag);
  // Eighteen digits are at most 999999999999999999, which is below the int64 limit, so the loop
  // cannot overflow. A nineteen-digit size is refused instead, and so is a sign, a blank or any
  // other non-digit.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t size = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    size = size * 10 + (digit - '0');
  }
  return size;
}

TUpdateInfo ParseUpdateInfo(std::string_view body) {
  TUpdateInfo info;
  for (const std::string& line : platform::SplitLines(platform::DecodeText(body))) ReadFieldLine(line, info);
  return info;
}

}  // namespace update
