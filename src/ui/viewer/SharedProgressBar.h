#pragma once

#include <functional>

#include "ui/viewer/ListingProgress.h"

class QProgressBar;

// The main window's progress bar, which a run owns while it is in progress:
// the viewer shows its listing there only while no run does, and lets go of
// the bar for good once a run takes it over.
class TSharedProgressBar : public IListingProgress {
 public:
  TSharedProgressBar(QProgressBar& bar, std::function<bool()> runOwnsBar);

  void Start(bool marquee) override;
  void Step(int percent) override;
  void Finish() override;

 private:
  bool Owned();

  QProgressBar& bar_;
  std::function<bool()> runOwnsBar_;
  bool owned_ = false;
};
