#pragma once

#include <cstddef>
#include <cstdint>

// Takes the bytes for a folder listing as a server might send it, read both
// as a detailed listing (LIST) and as a machine listing (MLSD), in pieces cut
// where the first byte says. Any bytes may only give items, lines not
// understood, or a listing cut at its limits: a broken invariant aborts, so
// that the fuzzer reports it.
void ReadListingBytes(const std::uint8_t* data, std::size_t size);
