/*
 * True after Restart, or once the interval has passed since.
 */
#include "runs/Pacer.h"

bool TPacer::Due() {
  const auto now = clock_();
  if (!due_ && now - last_ < interval_) return false;
  due_ = false;
  last_ = now;
  return true;
}
