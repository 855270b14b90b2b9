#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace update {

inline constexpr std::size_t kEd25519SignatureBytes = 64;

// Base64 (MIME alphabet, padding required, line breaks allowed); empty when
// the text is not Base64.
std::optional<std::string> DecodeBase64(std::string_view text);

// True when signature (64 bytes) is the Ed25519 signature of message under
// publicKey (the raw 32 bytes). Any other length or a damaged key is false.
bool VerifyEd25519(std::string_view message, std::string_view signature, std::string_view publicKey);

}  // namespace update
