#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "runs/ArchiverView.h"
#include "runs/Pacer.h"

// What a fetch shows in the window: its status text and progress bar, at
// most once an interval however many files pass. Only the latest of each is
// kept; what is due is shown while the window is served, so a name that
// arrived just after the last update still shows during a long wait.
class TFetchDisplay {
 public:
  TFetchDisplay(IArchiverView& view, const TTicks& ticks, std::chrono::milliseconds interval)
      : view_(view), pacer_(ticks, interval) {}

  void Status(const std::string& text);
  // The bar stays up from the first transfer to End: hiding it after every
  // small file would lay the window out anew each time.
  void Progress(bool shown, int position);
  // Shows what waits, when its time has come.
  void Flush();
  void End();

 private:
  IArchiverView& view_;
  TPacer pacer_;
  std::optional<std::string> status_;
  std::optional<int> position_;
  bool barShown_ = false;
};
