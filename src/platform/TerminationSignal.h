#pragma once

#include <cstdint>

namespace platform {

// The program was asked to end by a signal (SIGTERM, SIGHUP). The handler
// notes it; a thread that waits for a server looks, and gives the wait up at
// once: the event loop that would hear of it waits behind that wait.

// Safe inside a signal handler.
void NoteTerminationSignal() noexcept;
// How many were noted since the program began.
std::uint64_t TerminationSignalCount() noexcept;

}  // namespace platform
