#pragma once

#include <optional>
#include <string>

// The public key of a server's TLS certificate, as it is pinned and shown.
struct TTlsPublicKey {
  std::string Algorithm;  // "RSA", "EC", "ED25519", ...
  std::string Sha256;     // Base64 of the SHA-256 of the key's DER form
};

// The key of the first certificate of PEM text; empty when it holds none.
std::optional<TTlsPublicKey> PublicKeyOfPem(const std::string& pem);

// "SHA256:..." as OpenSSH shows fingerprints, without the Base64 padding.
std::string ShownFingerprint(const std::string& sha256Base64);
