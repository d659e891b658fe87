// The start-up's end without a platform: where the automation module lies, which
// bitmap the splash window shows and how long it stays.
#pragma once
#include <string>

// The automation module beside the program: the program's path with its last part
// replaced by "remote.exe" (a bare name when the path names no folder).
std::string AutomationModulePath(const char* programFile);

// The pack's bitmap the splash shows (every host type and screen).
enum { kSplashBitmapId = 1002 };
// The splash's one timer and how long it waits: longer after a start that
// recovered from an unfinished earlier run.
enum { kSplashTimerId = 1 };
unsigned SplashMilliseconds(bool recoveryStart);
