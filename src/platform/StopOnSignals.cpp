/*
 * Installs a handler on three signals that only sets a flag, and saves the former actions so the
 * destructor can restore them. Stopped polls that flag.
 */
#include "platform/StopOnSignals.h"

namespace platform {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

}  // namespace

TStopOnSignals::TStopOnSignals() {
  stopSignal = 0;
  struct sigaction action {};
  action.sa_handler = [](int) { stopSignal = 1; };
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

TStopOnSignals::~TStopOnSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

bool TStopOnSignals::Stopped() { return stopSignal != 0; }

}  // namespace platform
