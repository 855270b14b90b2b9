#pragma once

// The settings' priority index: 0 idle, 1 normal, 2 high, 3 real-time. Any
// other index, and a priority the system refuses, leave the process as it
// is; false then.
bool SetProcessPriority(int index);
