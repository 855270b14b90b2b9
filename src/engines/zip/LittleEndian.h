/*
 * Reads and appends 16-, 32- and 64-bit little-endian integers byte by byte, so the results depend
 * neither on the host's byte order nor on alignment. Each wider value is built from two narrower
 * halves.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ZIP records are little-endian whatever the machine.
namespace zipbytes {

inline std::uint16_t Get16(const unsigned char* p) {
  // p[1] is promoted to int before the shift, so bytes 34 12 give 0x1234.
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t Get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(Get16(p)) | static_cast<std::uint32_t>(Get16(p + 2)) << 16;
}

inline std::uint64_t Get64(const unsigned char* p) {
  return static_cast<std::uint64_t>(Get32(p)) | static_cast<std::uint64_t>(Get32(p + 4)) << 32;
}

// There is no bounds check: the caller keeps offset plus the width read inside s.
inline const unsigned char* Bytes(const std::string& s, std::size_t offset = 0) {
  return reinterpret_cast<const unsigned char*>(s.data()) + offset;
}

inline void Put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<std::uint16_t>(v >> 16));
}

inline void Put64(std::string& out, std::uint64_t v) {
  Put32(out, static_cast<std::uint32_t>(v & 0xFFFFFFFF));
  Put32(out, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace zipbytes
