#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// One plain HTTP/1.0 GET over libcurl on the caller's thread, with pending
// window messages handled between blocks so that Stop stays usable.
namespace update {

struct THttpOptions {
  std::chrono::seconds ConnectTimeout{30};
  // A transfer that moves less than a byte a second for this long is given up.
  std::chrono::seconds StallTimeout{60};
  // Certificates to trust instead of the system's; empty for the system's.
  std::string CaBundle;
  std::string UserAgent;
};

struct THttpResult {
  // No error, a success status, and every announced byte arrived.
  bool Ok = false;
  bool Stopped = false;
  // Nothing answered at all: no network, a name that does not resolve, nobody
  // listening, or no connection made in time.
  bool Unreachable = false;
  std::string Error;
  // -1 when the server announced no length.
  std::int64_t ContentLength = -1;
  std::int64_t Received = 0;
};

class THttpGet {
 public:
  // Takes a block; false ends the transfer.
  using BlockSink = std::function<bool(std::string_view block)>;
  // The announced length (0 when none) and the bytes received so far.
  using ProgressSink = std::function<void(std::int64_t total, std::int64_t received)>;

  THttpGet(THttpOptions options, std::function<void()> processMessages);

  // Only http and https are spoken and followed (at most 3 redirections);
  // proxies come from the environment as libcurl reads it; certificates and
  // host names are verified. More than maxBytes ends the transfer as failed,
  // and so does a transfer still going after timeLimit (zero: none).
  THttpResult Get(const std::string& address, std::int64_t maxBytes, const BlockSink& onBlock,
                  const ProgressSink& onProgress,
                  std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero());
  // Ends a running transfer at its next block or pause.
  void Stop() { stopRequested_ = true; }

 private:
  THttpOptions options_;
  std::function<void()> processMessages_;
  bool stopRequested_ = false;
};

}  // namespace update
