// Test seam (ordinal 900): installs the module-wide grid step as a picker's image
// build does, so that the field windows can be driven without a picker.
#include <windows.h>

#include "field_images.h"

extern "C" void WINAPI HueTestInstallGridStep(int step) { huechooser::InstallGridStep(step); }
