// The program's command line, the boot counter file's text, the hand-over of an
// argument to the first instance, and the centring arithmetic of a window.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>

struct CommandLineSwitches {
    bool silent = false;         // S: shown hidden, server start, no splash
    bool embedding = false;      // the text is "-Embedding" (any case)
    bool hostWindowGiven = false;
    uint64_t hostWindow = 0;     // H: the number after the letter, still to be checked
};

// Scans the argument text character by character: every '-' or '/' introduces one
// switch letter. S is ignored for host type 6.
CommandLineSwitches ScanCommandLine(const char* text, int hostType);
// The argument text upper-cased, without the quotes around it: the job the command
// line names.
std::string CommandLineJobName(const char* text);

// A global atom holds at most 255 characters: a longer argument is not handed over.
enum { kMaxAtomText = 255 };
bool CanHandOverArgument(const char* text);

// The boot count a BOOT.DAT of these bytes gives (its leading decimal digits plus 1),
// at most INT32_MAX; an empty or unreadable file gives 1.
int32_t BootCountFromFile(const char* bytes, size_t size);
std::string BootCountText(int32_t count);

// CenterWindowOnScreen: x = ((W - w) / 2 + 4) with the low three bits cleared,
// y = (H - h) / 2, divisions towards zero.
int32_t CenteredWindowX(int32_t screenWidth, int32_t windowWidth);
int32_t CenteredWindowY(int32_t screenHeight, int32_t windowHeight);
