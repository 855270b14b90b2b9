#include "support/TlsCertificates.h"

#include <stdexcept>

namespace testsupport {

namespace {

// Standard error is folded into the output, so the thrown message carries openssl's own complaint;
// any nonzero exit ends the constructor with that text.
void Run(const std::string& command) {
  const auto done = RunCommand(command + " 2>&1");
  if (done.exitCode != 0) throw std::runtime_error(command + ": " + done.output);
}

}  // namespace

TTlsCertificates::TTlsCertificates(bool signedByAuthority) : signedByAuthority_(signedByAuthority) {
  // Used as a prefix: each file name below is appended to it directly.
  const std::string at = folder_ / "";
  const std::string subject = " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1";
  // Self-signed mode makes the key and certificate in one command, both valid for two days.
  if (!signedByAuthority) {
    Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout " + at + "key.pem -out " + at + "cert.pem" +
        subject);
    return;
  }
  Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout " + at + "ca.key -out " + at +
      "ca.pem -subj /CN=Test-Authority");
  Run("openssl req -newkey rsa:2048 -nodes -keyout " + at + "key.pem -out " + at + "cert.csr" + subject);
  WriteFile(at + "ext", "subjectAltName=IP:127.0.0.1\n");
  Run("openssl x509 -req -days 2 -in " + at + "cert.csr -CA " + at + "ca.pem -CAkey " + at +
      "ca.key -CAcreateserial -extfile " + at + "ext -out " + at + "cert.pem");
}

std::string TTlsCertificates::Authority() const { return signedByAuthority_ ? folder_ / "ca.pem" : std::string(); }

std::string TTlsCertificates::VsftpdConfig() const {
  return "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
         "rsa_cert_file=" + folder_ / "cert.pem" + "\nrsa_private_key_file=" + folder_ / "key.pem" + "\n";
}

// The public key is taken out as DER, hashed with SHA-256 and base64-encoded; only the text before
// the first newline is kept, which drops base64's trailing line break.
std::string TTlsCertificates::KeyHash() const {
  const auto hashed = RunCommand("openssl x509 -in " + ShellQuote(folder_ / "cert.pem") +
                                 " -pubkey -noout | openssl pkey -pubin -outform der | "
                                 "openssl dgst -sha256 -binary | base64");
  return hashed.output.substr(0, hashed.output.find('\n'));
}

}  // namespace testsupport
