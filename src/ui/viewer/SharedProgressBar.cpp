/*
 * Passes listing progress to the shared bar only while owned_ is set. Start claims the bar unless
 * a run holds it, and each Step or Finish first checks whether a run has taken it since.
 */
#include "ui/viewer/SharedProgressBar.h"

#include <QProgressBar>

namespace {

constexpr int kFullBar = 100;

}  // namespace

TSharedProgressBar::TSharedProgressBar(QProgressBar& bar, std::function<bool()> runOwnsBar)
    : bar_(bar), runOwnsBar_(std::move(runOwnsBar)) {}

void TSharedProgressBar::Start(bool marquee) {
  owned_ = !runOwnsBar_();
  if (!owned_) return;
  // A range of 0 to 0 makes the bar a marquee.
  bar_.setRange(0, marquee ? 0 : kFullBar);
  bar_.setValue(0);
  bar_.show();
}

void TSharedProgressBar::Step(int percent) {
  if (Owned()) bar_.setValue(percent);
}

void TSharedProgressBar::Finish() {
  if (!Owned()) return;
  bar_.hide();
  // The range returns to 0 to 100, so a marquee set by Start does not carry over to later use.
  bar_.setRange(0, kFullBar);
  owned_ = false;
}

bool TSharedProgressBar::Owned() {
  if (owned_ && runOwnsBar_()) owned_ = false;
  return owned_;
}
