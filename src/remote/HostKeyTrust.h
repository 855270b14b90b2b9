#pragma once

#include <string>

// What a connection knows of the key a server showed.
struct THostKeyFacts {
  std::string Host;
  int Port = 0;
  std::string KeyType;            // "ssh-ed25519", ...
  std::string Fingerprint;        // "SHA256:..." of the key shown now
  std::string StoredFingerprint;  // of the key stored before; empty for a new host
};

// Decides about keys the known_hosts file does not vouch for. The settings
// dialog asks the user; runs answer by themselves (TTrustOnFirstUse).
class IHostKeyTrust {
 public:
  virtual ~IHostKeyTrust() = default;
  // A host seen for the first time: true stores its key and connects.
  virtual bool TrustNewHost(const THostKeyFacts& facts) = 0;
  // A host whose key differs from the stored one: true replaces the stored key.
  virtual bool ReplaceChangedKey(const THostKeyFacts& facts) = 0;
};

// Stores the key of a new host and never accepts a changed one.
class TTrustOnFirstUse final : public IHostKeyTrust {
 public:
  bool TrustNewHost(const THostKeyFacts&) override { return true; }
  bool ReplaceChangedKey(const THostKeyFacts&) override { return false; }
};
