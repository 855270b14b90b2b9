#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "offsite/OffsiteCopy.h"
#include "runs/MessageTable.h"

namespace offsite {

// The window's second copy: it runs beside the window and the local runs on
// a thread of its own, so it never delays a backup. Its reports come on that
// thread; the window passes them on to its own.
class TBackgroundCopy {
 public:
  struct TReports {
    std::function<void(const std::string& text, int position, int maximum)> Progress;
    std::function<void(const TOffsiteOutcome& outcome)> Finished;
  };

  TBackgroundCopy() = default;
  // Stops the copy and waits for it: rclone is ended within a tenth of a second.
  ~TBackgroundCopy();
  TBackgroundCopy(const TBackgroundCopy&) = delete;
  TBackgroundCopy& operator=(const TBackgroundCopy&) = delete;

  // False while a copy is still going: the one going copies what waits.
  bool Start(TOffsiteJob job, TMessageTable texts, TReports reports);
  // Stop, or the program's end: also a termination signal stops it.
  void Stop() { stopRequested_ = true; }
  bool Running() const { return running_; }

 private:
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopRequested_{false};
};

}  // namespace offsite
