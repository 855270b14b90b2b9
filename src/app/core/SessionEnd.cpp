/*
 * Turns SIGTERM and SIGHUP into the Ending signal: the handler writes a byte into one end of a
 * socket pair, and a notifier on the other end reads it on the event loop thread.
 */
#include "app/core/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/TerminationSignal.h"

namespace {

// Only a write is safe inside a signal handler; the notifier picks it up on
// the user-interface thread.
int g_signalWriteEnd = -1;

void OnTerminationSignal(int) {
  platform::NoteTerminationSignal();
  const char byte = 1;
  // Both ends are non-blocking: when the pair is full the byte is dropped, as unread bytes already
  // wake the notifier.
  [[maybe_unused]] const auto written = write(g_signalWriteEnd, &byte, 1);
}

}  // namespace

TSessionEnd::TSessionEnd(QObject* parent) : QObject(parent) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipe_) == 0) {
    g_signalWriteEnd = pipe_[0];
    notifier_ = new QSocketNotifier(pipe_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TSessionEnd::SignalArrived);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
  }
}

TSessionEnd::~TSessionEnd() {
  // No handlers were installed when the socket pair could not be made.
  if (notifier_ == nullptr) return;
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  g_signalWriteEnd = -1;
  close(pipe_[0]);
  close(pipe_[1]);
}

void TSessionEnd::SignalArrived() {
  char bytes[16];
  // Draining every pending byte makes several signals end in one Ending.
  while (read(pipe_[1], bytes, sizeof bytes) > 0) {
  }
  emit Ending();
}
