/*
 * Each byte is the low eight bits of one draw from a Mersenne Twister seeded with seed.
 */
#include "support/RandomBytes.h"

#include <random>

namespace testsupport {

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

}  // namespace testsupport
