#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace offsite {

// A digest by the name rclone gives the hash ("md5", "sha256"), fed as the
// bytes come.
class TDigest {
 public:
  explicit TDigest(const std::string& hashName);
  ~TDigest();
  TDigest(const TDigest&) = delete;
  TDigest& operator=(const TDigest&) = delete;

  // False for a hash this program does not know, or when the library that
  // makes digests cannot be loaded (then Problem() says why).
  bool Valid() const { return context_ != nullptr; }
  const std::string& Problem() const { return problem_; }
  void Add(std::string_view bytes);
  // Lower-case hexadecimal, as rclone prints it.
  std::string Hex();

 private:
  struct TContext;
  std::unique_ptr<TContext> context_;
  std::string problem_;
};

// Why no digest can be made at all, with what to do (the library that makes
// them cannot be loaded); empty when digests can be made.
std::string DigestLibraryProblem();

// The file's digest; empty when the file cannot be read, the hash is
// unknown or a stop was asked for.
std::optional<std::string> FileDigestHex(const std::string& path, const std::string& hashName,
                                         std::stop_token stop = {});

}  // namespace offsite
