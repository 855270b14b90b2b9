#pragma once

#include <QElapsedTimer>
#include <cstdint>

// Where the viewer shows how far the reading of a file has come: the main
// window's progress bar.
class IListingProgress {
 public:
  virtual ~IListingProgress() = default;
  // Shows the bar at 0, or running without end when the total is unknown.
  virtual void Start(bool marquee) = 0;
  virtual void Step(int percent) = 0;
  virtual void Finish() = 0;
};

// Keeps the windows painted and the progress moving while a file is read on
// the user-interface thread. Pending events are processed at most every few
// milliseconds, so a long listing costs little more than a short one; user
// input waits until the reading is over, since a click could open another
// viewer or change the archive meanwhile.
class TListingPump {
 public:
  TListingPump(IListingProgress& progress, bool marquee);
  ~TListingPump();
  TListingPump(const TListingPump&) = delete;
  TListingPump& operator=(const TListingPump&) = delete;

  // Progress as done out of total, rounded to a percent; shown when it changes.
  void Step(std::int64_t done, std::int64_t total);
  void Pump();

 private:
  IListingProgress& progress_;
  QElapsedTimer sincePump_;
  int percent_ = 0;
};
