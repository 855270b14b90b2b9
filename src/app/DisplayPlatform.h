#pragma once

// Without a display (no DISPLAY, no WAYLAND_DISPLAY) and without a platform
// chosen in QT_QPA_PLATFORM, selects Qt's offscreen platform, so the program
// can make an archive on a server or in a shell. Call before the application
// object exists. True when it chose the offscreen platform.
bool UseOffscreenPlatformWithoutDisplay();
