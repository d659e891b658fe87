// The frame's own entries that other parts of the program fill: the frame hooks and
// the program-wide entries without a fallback of their own. The program checks them
// once its frame is made.
#pragma once
#include <string>
#include <vector>

// "FrameHooks.<entry>" and "Program.<entry>" for every entry no code has set.
std::vector<std::string> FrameUnsetEntries();
// Writes each unset entry to the debugger and, when TD_FRAME_WIRING_REPORT is set,
// one a line to frame_wiring.txt beside the settings file (an empty file when none).
void FrameCheckWiring();
