// huechooser: the colour picker's entry and its records, for the programs that open it.
#pragma once
#include <windows.h>

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

// PickColor flags.
enum {
    PICK_CHANNEL_MASK = 0x0000000F,   // 1-9: H S V R G B H L S; 0 (or 10-15): the last used
    PICK_MODAL = 0x10,
    PICK_MODELESS = 0x20,
    PICK_EMBEDDED = 0x30,
    PICK_MODE_MASK = 0x30,
    PICK_COMPARISON = 0x40,
    PICK_NTSC = 0x80,
    PICK_BLINK = 0x100,
    PICK_LARGE_FIELD = 0x400,
    PICK_OWNER_FONT = 0x800,
    PICK_EYEDROPPER = 0x1000,
    PICK_PAL = 0x2000,
    PICK_RECENT = 0x4000,
    PICK_NOTIFY_DRAG = 0x10000,
    PICK_NO_NOTIFY = 0x20000,
    PICK_OUTSIDE_LIBRARY = 0x40000,
    PICK_COMPACT = 0x80000,
    PICK_NARROW = 0x100000,
};

// The options record, read only during the call. `version` is a version number
// (304 from the system's callers): the font fields are read from 11, the transfer
// tables from 256.
struct PickColorOptions {
    uint16_t version;
    uint16_t options;   // bits 0-1 placement; 0x04 no Grid; 0x08 no value mode; 0x10 no swatch;
                        // 0x20 no legal controls; 0x40 no OK/Cancel; 0x80 comparisonColour valid
    int16_t x;
    int16_t y;
    COLORREF comparisonColour;
    HWND swatchWindow;
    HWND legalIndicatorWindow;
    HWND legalButtonWindow;
    int32_t fontPointSize;
    void* fontFace;      // a face name with fontPointSize, else a font handle or NULL
    const uint8_t* transferTables;   // 768 bytes: red, green, blue; NULL for identity
};

// The query record of the "huechooser Message": the picker asks a window of its own
// process for the true colour at a point of its client area.
struct ColourQuery {
    int32_t x;
    int32_t y;
    COLORREF colour;
    int32_t answered;
};
static_assert(sizeof(ColourQuery) == 16, "the query record is 16 bytes");

// Private messages of the picker dialog.
enum {
    PICKM_SETCOLOUR = 0x464,
    PICKM_GETCOLOUR = 0x465,
    PICKM_SELECTCHANNEL = 0x468,
    PICKM_GETCHANNEL = 0x469,
};

// Modal: the dialog result (1 OK, 0 Cancel or closed). Modeless and embedded: the
// dialog window, or 0.
INT_PTR WINAPI PickColor(HWND owner, int id, COLORREF* colour, const PickColorOptions* options, uint32_t flags);
// GimmeAColor is the same entry as PickColor (one address, two names).
INT_PTR WINAPI GimmeAColor(HWND owner, int id, COLORREF* colour, const PickColorOptions* options, uint32_t flags);
INT_PTR CALLBACK huechooserDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int WINAPI CheckVersion(DWORD required);
int WINAPI huechooserRegister(DWORD version);
int WINAPI huechooserUnregister(void);

#ifdef __cplusplus
}
#endif
