#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engines/sevenzip/LibraryInterfaces.h"

namespace lib7z {

// A property value that frees what it holds. Values the library fills in must
// start empty, because the library clears them before writing.
class TPropVariant {
 public:
  TPropVariant() : value_{} {}
  ~TPropVariant() { Clear(); }
  TPropVariant(const TPropVariant&) = delete;
  TPropVariant& operator=(const TPropVariant&) = delete;

  PROPVARIANT* Out() {
    Clear();
    return &value_;
  }
  const PROPVARIANT& Value() const { return value_; }
  void Clear();

  // Empty text, zero or false when the value is missing or of another kind.
  std::string AsText() const;
  // A text's own bytes, as a name on the disk would have them.
  std::string AsBytes() const;
  std::uint64_t AsUnsigned() const;
  std::uint64_t AsFileTimeTicks() const;

 private:
  PROPVARIANT value_;
};

// Frees what a value holds and leaves it empty.
void ClearValue(PROPVARIANT& value);

// Fill a value that goes to the library; it takes over a text and frees it.
void SetText(PROPVARIANT& value, std::string_view utf8);
void SetUInt32(PROPVARIANT& value, std::uint32_t number);
void SetUInt64(PROPVARIANT& value, std::uint64_t number);
void SetBool(PROPVARIANT& value, bool flag);
void SetFileTime(PROPVARIANT& value, std::uint64_t ticks);

}  // namespace lib7z
