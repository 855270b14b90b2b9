/*
 * Status and Progress keep only the latest value and call Flush. Flush hands whatever waits to the
 * view once the pacer allows, then clears it. End hides the bar and drops anything not yet shown.
 */
#include "runs/FetchDisplay.h"

void TFetchDisplay::Status(const std::string& text) {
  status_ = text;
  Flush();
}

void TFetchDisplay::Progress(bool shown, int position) {
  if (!shown) return;
  position_ = position;
  Flush();
}

void TFetchDisplay::Flush() {
  if ((!status_ && !position_) || !pacer_.Due()) return;
  if (status_) view_.ShowStatus(*status_, false, StatusImage::Downloading);
  if (position_) {
    view_.SetProgress(*position_, kProgressMaximum);
    if (!barShown_) view_.ShowProgressBar(true);
    barShown_ = true;
  }
  status_.reset();
  position_.reset();
}

void TFetchDisplay::End() {
  if (barShown_) view_.ShowProgressBar(false);
  barShown_ = false;
  status_.reset();
  position_.reset();
}
