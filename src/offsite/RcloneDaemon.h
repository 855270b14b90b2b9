#pragma once

#include <QJsonObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QNetworkAccessManager;

namespace offsite {

struct TRcloneServer;

// How one call to rclone ended.
enum class TCallEnd { Answered, NotInstalled, TimedOut, Cancelled, Failed };

struct TRcloneReply {
  TCallEnd End = TCallEnd::Failed;
  int Status = 0;      // the HTTP status, when answered
  std::string Body;    // at most the limit asked for
  std::string Error;   // rclone's words: its error, else its last output when it died

  bool Succeeded() const { return End == TCallEnd::Answered && Status == 200; }
};

struct TCallLimits {
  std::chrono::milliseconds Time{std::chrono::minutes(2)};
  std::size_t BodyBytes = 1 << 20;
};

// Polled about ten times a second while rclone works; true ends the call
// (Stop, or the program told to end).
using TCancelCheck = std::function<bool()>;

// Bytes of the file moved so far, while a copy call runs.
using TByteProgress = std::function<void(std::int64_t bytes)>;

// One rclone serving its remote control on 127.0.0.1 for all the calls of a
// copy: one start and, over SSH, one session instead of one per call. The
// port takes only a password made for this process, handed to rclone in its
// own environment, never on a command line. A call that times out or is
// cancelled ends rclone (the work would go on there otherwise); the next
// call starts another.
// Calls run a local Qt event loop in the calling thread, so the process
// needs its application object (a call without one fails at once).
class TRcloneDaemon {
 public:
  // `options` are rclone's own (time-outs, retries) for every call.
  TRcloneDaemon(std::vector<std::string> options, TCancelCheck cancel);
  ~TRcloneDaemon();
  TRcloneDaemon(const TRcloneDaemon&) = delete;
  TRcloneDaemon& operator=(const TRcloneDaemon&) = delete;

  // An rc method ("operations/copyfile") with its input. With a progress,
  // the bytes the call has moved are reported about twice a second.
  TRcloneReply Call(const std::string& method, QJsonObject input, const TCallLimits& limits,
                    const TByteProgress& progress = {});
  // The bytes of a file of the destination, handed to `sink` as they come;
  // `root` is rclone's name of its folder.
  TRcloneReply Download(const std::string& root, const std::string& name, std::chrono::milliseconds limit,
                        const std::function<void(std::string_view)>& sink);

 private:
  TRcloneReply EnsureStarted(std::chrono::steady_clock::time_point deadline);

  std::vector<std::string> options_;
  TCancelCheck cancel_;
  std::unique_ptr<TRcloneServer> server_;
  std::unique_ptr<QNetworkAccessManager> manager_;
  std::uint64_t calls_ = 0;
};

}  // namespace offsite
