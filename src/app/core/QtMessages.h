#pragma once

// A start-up archive without a display speaks on stderr only of its outcome:
// Qt's own notes (no runtime folder, what the offscreen platform cannot do)
// would bury that line, or make cron mail each run. Its critical and fatal
// messages still go through. Call before the application object exists.
void KeepQtNotesOffStderr();
