// The probe that tells the settings loader which known video board sits in the
// slots, asked through the slot query driver "\\.\busprobe0".
#pragma once
#include "views/view_rules.h"

// -1 without the driver, 0 no known board, 1 or 2 a known board.
int DetectVideoBoard();
// Replaces the driver for the probe (null: the driver again); the previous one.
VideoProbeDevice* SetVideoProbeDevice(VideoProbeDevice* device);
