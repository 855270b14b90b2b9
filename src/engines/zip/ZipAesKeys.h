#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "engines/zip/Pbkdf2Lanes.h"

namespace platform {
struct TCryptoCalls;
}

// PBKDF2-HMAC-SHA1 with the 1000 iterations of ZIP's AES encryption, the
// same bytes as OpenSSL's PKCS5_PBKDF2_HMAC, for several salts at once:
// length bytes (at most 80; AES-256 takes 66) for each salt into out, one
// salt after another. The chains run side by side on the first of lanes;
// with none, one after another over libcrypto's SHA-1 compression function
// (OpenSSL 3.0's own PBKDF2 duplicates a provider context twice an
// iteration, which made it cost more than three times as much). Everything
// it held of the password is wiped.
void DeriveZipAesKeys(const platform::TCryptoCalls& crypto, std::string_view password,
                      std::span<const std::string_view> salts, unsigned char* out, std::size_t length,
                      std::span<const TPbkdf2Lanes> lanes = Pbkdf2LanesHere());
