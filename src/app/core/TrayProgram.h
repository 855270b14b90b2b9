#pragma once

// The tray program, `nolt2-tray` beside this executable, takes over this
// process with the same arguments (its own options and a plain start).
// Returns only when it cannot be started, with the exit code, having said
// why on stderr.
int ExecTrayProgram(char** argv);
