/*
 * Helpers for the library's PROPVARIANT values: ClearValue frees a held text before zeroing, the
 * As readers return zero or empty text for any other kind, and the setters fill a value starting
 * from empty.
 */
#include "engines/sevenzip/PropVariant.h"

#include "engines/sevenzip/WideText.h"

namespace lib7z {

void ClearValue(PROPVARIANT& value) {
  // Only a text owns memory, so no other kind needs freeing before the value is zeroed.
  if (value.vt == VT_BSTR) FreeBstr(value.bstrVal);
  value = {};
}

void TPropVariant::Clear() { ClearValue(value_); }

std::string TPropVariant::AsText() const {
  return value_.vt == VT_BSTR ? BstrToUtf8(value_.bstrVal) : std::string();
}

std::string TPropVariant::AsBytes() const {
  return value_.vt == VT_BSTR ? BstrToBytes(value_.bstrVal) : std::string();
}

std::uint64_t TPropVariant::AsUnsigned() const {
  switch (value_.vt) {
    case VT_UI4:
      return value_.ulVal;
    case VT_UI8:
      return value_.uhVal;
    case VT_BOOL:
      // Any VARIANT_BOOL other than VARIANT_FALSE counts as true and gives 1.
      return value_.boolVal != VARIANT_FALSE ? 1 : 0;
    default:
      return 0;
  }
}

std::uint64_t TPropVariant::AsFileTimeTicks() const {
  if (value_.vt != VT_FILETIME) return 0;
  // The two 32-bit halves join into one count: high 1 and low 5 give 4294967301.
  return (static_cast<std::uint64_t>(value_.filetime.dwHighDateTime) << 32) | value_.filetime.dwLowDateTime;
}

void SetText(PROPVARIANT& value, std::string_view utf8) {
  value = {};
  // The text is allocated before the kind is set, so vt names BSTR only once bstrVal holds it.
  value.bstrVal = AllocateBstr(utf8);
  value.vt = VT_BSTR;
}

void SetUInt32(PROPVARIANT& value, std::uint32_t number) {
  value = {};
  value.vt = VT_UI4;
  value.ulVal = number;
}

void SetUInt64(PROPVARIANT& value, std::uint64_t number) {
  value = {};
  value.vt = VT_UI8;
  value.uhVal = number;
}

void SetBool(PROPVARIANT& value, bool flag) {
  value = {};
  value.vt = VT_BOOL;
  value.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetFileTime(PROPVARIANT& value, std::uint64_t ticks) {
  value = {};
  value.vt = VT_FILETIME;
  value.filetime.dwLowDateTime = static_cast<std::uint32_t>(ticks);
  // The reverse of AsFileTimeTicks: 4294967301 splits into low 5 and high 1.
  value.filetime.dwHighDateTime = static_cast<std::uint32_t>(ticks >> 32);
}

}  // namespace lib7z
