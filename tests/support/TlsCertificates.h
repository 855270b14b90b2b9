#pragma once

#include <string>

#include "support/TempDir.h"

namespace testsupport {

// A key and a certificate for 127.0.0.1 made with openssl in a folder of
// their own: self-signed, or signed by an authority made beside them.
class TTlsCertificates {
 public:
  explicit TTlsCertificates(bool signedByAuthority);

  // The authority's certificate ("" when self-signed).
  std::string Authority() const;
  // vsftpd's configuration lines: anonymous log-ins and their data over TLS only.
  std::string VsftpdConfig() const;
  // Base64 of the SHA-256 of the certificate's public key, as openssl makes it.
  std::string KeyHash() const;

 private:
  TempDir folder_;
  bool signedByAuthority_;
};

}  // namespace testsupport
