// The record the engine fills before it sends the host main window WM_COMMAND
// 888: the host reads it while it handles that command; the engine clears the
// data pointer right after.
#pragma once
#include <stdint.h>

enum : uint32_t { HANDOVER_SUBTITLE_TEXT = 0x100, HANDOVER_EBU_SUBTITLES = 0x200 };

struct HostHandover {
    uint32_t kind;         // HANDOVER_*
    void* data;            // the text (16-bit codes) or the subtitle records; NULL outside the call
    uint32_t count;        // subtitles in data
    uint16_t charset;      // input character set index + 1
    uint16_t keyboard;     // keyboard layout, low word
};
HostHandover& CgHostHandover();
