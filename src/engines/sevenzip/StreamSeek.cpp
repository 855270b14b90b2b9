/*
 * Moves a caller-held stream position by a signed offset and reports the outcome as an HRESULT.
 */
#include "engines/sevenzip/StreamSeek.h"

namespace lib7z {

HRESULT SeekPosition(std::uint64_t& position, std::uint64_t end, std::int64_t offset, std::uint32_t origin,
                     std::uint64_t* newPosition) {
  std::uint64_t base = 0;
  switch (origin) {
    case 0:
      break;
    case 1:
      base = position;
      break;
    case 2:
      base = end;
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  // -(offset + 1) + 1 gives the offset's size without negating INT64_MIN. For example, offset -5
  // from base 3 is refused.
  if (offset < 0 && static_cast<std::uint64_t>(-(offset + 1)) + 1 > base) return E_INVALIDARG;
  position = base + static_cast<std::uint64_t>(offset);
  if (newPosition) *newPosition = position;
  return S_OK;
}

}  // namespace lib7z
