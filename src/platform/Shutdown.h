#pragma once

namespace platform {

// Asks the system to switch the computer off: `systemctl poweroff`, or the
// shell command in NOLT2_SHUTDOWN_COMMAND when that is set (tests always set
// it). True when the command ran and reported success.
bool RequestShutdown();

}  // namespace platform
