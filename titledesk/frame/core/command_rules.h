// The platform-free rules of the main frame's command switch: the saved-file notice
// texts, the id tables the switch and the message map go by, the engine's request
// record for the chosen import image, and the render file name check.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// The saved-file list (names separated by commas) cut into the texts of the notices,
// each at most kSaveNoticeMax characters so that a global atom holds it. A list
// shorter than 256 characters is one notice as it stands; a longer one is regrouped
// at its commas, and a name too long for a notice of its own is left out.
enum { kSaveNoticeMax = 255 };
std::vector<std::string> SplitSavedFileList(const char* list);

// The ids whose message-map entry is the frame's empty handler: the command-state
// update keeps their controls enabled while the switch or an engine does the work.
bool IsEmptyMapCommand(uint32_t id);
// The ids whose lParam the switch reads as an address; only a send from the frame's
// own thread is taken.
bool IsAddressTakingCommand(uint32_t id);

// How a bar toggled through the frame's menu is put back once it shows.
enum BarRedock {
    kBarShowOnly = 0,         // shown again with a delayed show
    kBarArrangeModeBars = 1,  // the mode bars arranged first
    kBarDockAndArrange = 2,   // the mode's bar docked, then the mode bars arranged
};
BarRedock BarRedockFor(uint32_t id);

// The mode of a mode command (128 CG, 130 sequencer, 131 store, 132 FX, 134 frame
// grab, 135 logo); -1 for any other id.
int ModeOfCommand(uint32_t id);
// The keyboard mode keys 11200 to 11223: the command each posts (0 for none).
bool IsModeKey(uint32_t id);
uint32_t ModeKeyPost(uint32_t id);

// The job list strip's item windows.
enum { kJobItemFirst = 18000, kJobItemLast = 18127 };

// The page engine's request record for the image the last import chose: the name
// text at bytes 8 to 419 and a 32-bit field at 420. The path is copied within the
// text and always ended; a longer path is cut.
enum { kImageRequestName = 8, kImageRequestNameEnd = 420, kImageRequestField = 420, kImageRequestSize = 424 };
void FillImageRequest(uint8_t* record, const char* path);

// A render file name the on-line files can take: 1 to 19 characters, none that a
// file name cannot hold.
enum { kRenderNameMax = 19 };
bool IsValidRenderName(const char* name);

// The channel ripples: the least output channel count each needs (0: not a ripple).
int RippleChannelsNeeded(uint32_t id);
