#pragma once

#include <cstddef>
#include <string_view>

namespace platform {
struct TCryptoCalls;
}

// PBKDF2-HMAC-SHA1 with the 1000 iterations of ZIP's AES encryption, the
// same bytes as OpenSSL's PKCS5_PBKDF2_HMAC, over libcrypto's SHA-1 compression
// function: OpenSSL 3.0's own duplicates a provider context twice an
// iteration, which made it cost more than three times as much, more than
// packing a small file. length is at most 80 (AES-256 takes 66). Everything
// it held of the password is wiped.
void DeriveZipAesKeys(const platform::TCryptoCalls& crypto, std::string_view password, std::string_view salt, unsigned char* out, std::size_t length);
