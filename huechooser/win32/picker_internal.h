// Shared between the picker's entry, its dialog and its eyedropper.
#pragma once
#include <windows.h>

#include "huechooser.h"
#include "picker_state.h"

namespace huechooser {

// Module-wide values, one set per process.
struct ModuleValues {
    HINSTANCE module;
    int lastChannel;         // -1 until a picker closes
    uint16_t gridStep, gridShift;
    int lastX, lastY;        // top-left of the last popup; -99 or below: none
    COLORREF recent[6];
    COLORREF reference;
    bool haveReference;
    UINT queryMessage;       // "huechooser Message"
};
extern ModuleValues g_module;
extern char g_captionOk[16], g_captionClose[16], g_captionCancel[16];

// Own copy of the custom-control loading, with its own use counts.
int PickerLoadCustomControls();
void PickerUnloadCustomControls();

void DestroyPickerState(PickerState& st);

// The dialog's pieces.
int UpdateReadouts(HWND dialog, PickerState& st);
void ApplyChangeBits(HWND dialog, PickerState& st, int bits, COLORREF entry);
void HandImagesAndMarkers(HWND dialog, PickerState& st, int bits);
void Notify(PickerState& st, int code);

// The eyedropper: the picked colour, or -1.
COLORREF PickerEyedropper(HWND dialog, int (*client)(HWND, COLORREF, PickerState*), PickerState* data);
int PickerClientCallback(HWND window, COLORREF colour, PickerState* st);

inline int TemplateOf(const PickerState& st) { return st.templateId; }

constexpr int kFieldWindow = 26111, kSliderWindow = 26112, kFieldFrame = 26117, kSliderFrame = 26118;
constexpr int kSwatch = 26114, kSwatchTwin = 26119, kIndicator = 26106, kLegalButton = 26116;
constexpr int kEyedropper = 26160, kModelList = 26129, kBand = 26109, kGrid = 26156;
constexpr int kAbs = 26140, kRel = 26141, kValuesLabel = 26108, kFirstRadio = 26120, kFirstChip = 26170;
constexpr int kFirstPositioner = 26200;

// Button and positioner messages.
constexpr UINT kButtonSetAttribute = 0x40E, kButtonRemoveAttribute = 0x40F, kButtonSendTo = 0x419;
constexpr UINT kPositionerGet = 0x520, kPositionerSet = 0x521;

}  // namespace huechooser
