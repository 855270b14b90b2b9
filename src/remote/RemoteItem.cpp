/*
 * Builds the rights text from bit 8 down to bit 0: 0755 on a folder gives "drwxr-xr-x".
 */
#include "remote/RemoteItem.h"

std::string RightsFromMode(std::uint32_t mode, bool isFolder) {
  static constexpr char kLetters[] = "rwx";
  std::string rights = isFolder ? "d" : "";
  for (int bit = 8; bit >= 0; --bit) {
    rights += (mode & (1u << bit)) != 0 ? kLetters[(8 - bit) % 3] : '-';
  }
  return rights;
}
