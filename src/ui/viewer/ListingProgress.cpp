/*
 * Turns done-of-total counts into percent steps on an IListingProgress and processes pending
 * non-input events at most every 20 ms; the pump starts the progress on construction and finishes
 * it on destruction.
 */
#include "ui/viewer/ListingProgress.h"

#include <QCoreApplication>
#include <cmath>

namespace {

constexpr qint64 kPumpMilliseconds = 20;

}  // namespace

TListingPump::TListingPump(IListingProgress& progress, bool marquee) : progress_(progress) {
  progress_.Start(marquee);
  sincePump_.start();
}

TListingPump::~TListingPump() { progress_.Finish(); }

void TListingPump::Step(std::int64_t done, std::int64_t total) {
  if (total <= 0) return;
  // For example, 1 of 3 rounds 33.3 to 33, and a step is sent only when that rounded value
  // changes.
  const int percent = static_cast<int>(std::lround(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
  if (percent != percent_) {
    percent_ = percent;
    progress_.Step(percent);
  }
  Pump();
}

void TListingPump::Pump() {
  if (sincePump_.elapsed() < kPumpMilliseconds) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sincePump_.restart();
}
