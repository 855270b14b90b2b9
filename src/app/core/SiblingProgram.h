#pragma once

// The program is three executables in one folder: the command `nolt2`, which
// lists, tests and extracts archives itself, the start program `nolt2-start`
// (START), and the tray program `nolt2-tray` (everything else). Each loads
// only the libraries its work needs: a listing starts as fast as unzip's,
// and no verb maps a graphics library.
inline constexpr char kStartProgramName[] = "nolt2-start";
inline constexpr char kTrayProgramName[] = "nolt2-tray";

// The named program beside this executable takes over this process with the
// same arguments. Returns only when it cannot be started, with the exit code,
// having said why on stderr.
int ExecSiblingProgram(const char* name, char** argv);
