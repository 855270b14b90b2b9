/*
 * Reads the first certificate out of PEM text, hashes its public key's DER form with SHA-256 and
 * Base64-encodes the digest, pairing it with the key's algorithm name; ShownFingerprint trims that
 * Base64 for display.
 */
#include "remote/TlsCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <array>
#include <memory>

std::optional<TTlsPublicKey> PublicKeyOfPem(const std::string& pem) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                        &BIO_free);
  if (!input) return std::nullopt;
  const std::unique_ptr<X509, decltype(&X509_free)> certificate(
      PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr), &X509_free);
  if (!certificate) return std::nullopt;
  const EVP_PKEY* key = X509_get0_pubkey(certificate.get());
  unsigned char* der = nullptr;
  const int length = i2d_PUBKEY(key, &der);
  if (key == nullptr || length <= 0) return std::nullopt;
  std::array<unsigned char, EVP_MAX_MD_SIZE> hash{};
  unsigned int hashLength = 0;
  const bool hashed = EVP_Digest(der, static_cast<std::size_t>(length), hash.data(), &hashLength, EVP_sha256(),
                                 nullptr) == 1;
  OPENSSL_free(der);
  if (!hashed) return std::nullopt;
  // Base64 needs four characters per three bytes, rounded up: a 32-byte SHA-256 digest gives 4 *
  // 11 = 44 characters, the last of them padding.
  std::string encoded(4 * ((hashLength + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), hash.data(), static_cast<int>(hashLength));
  const char* algorithm = EVP_PKEY_get0_type_name(key);
  return TTlsPublicKey{algorithm != nullptr ? algorithm : "?", encoded};
}

std::string ShownFingerprint(const std::string& sha256Base64) {
  // Cuts at the first '=', or keeps everything when there is none: a 44-character digest with one
  // '=' is shown as "SHA256:" plus 43 characters.
  return "SHA256:" + sha256Base64.substr(0, sha256Base64.find('='));
}
