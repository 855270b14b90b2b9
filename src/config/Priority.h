#pragma once

enum PriorityIndex { kPriorityIdle = 0, kPriorityNormal = 1, kPriorityHigh = 2, kPriorityRealTime = 3 };

// The settings' priority index: 0 idle, 1 normal, 2 high, 3 real-time. Any
// other index leaves the process as it is. False when the system refuses
// (raising the priority needs a privilege); the priority is then unchanged.
bool SetProcessPriority(int index);
