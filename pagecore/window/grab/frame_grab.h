// The frame grab: a preview window of the video processor's input, the
// frame-grab dialog that grabs, filters, crops and saves frames (to a file,
// the clipboard or the store), and the panel the host shows it in.
#pragma once
#include <stdint.h>

#include "grab/frame_grab_state.h"

struct WrenImage;
struct CgTakeRequest;

// The host's buffer of host command 871: the grab goes into it (filtered),
// when it is the output size.
struct FrameGrabRequest {
    uint32_t* pixels;
    int32_t width, height;
    int32_t pitch;  // bytes from row to row
};

extern "C" {
void* CgCreateFrameGrabWindow(void* instance, void* placement);                       // 20
intptr_t CgFrameGrabDialogProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);  // 21
void CgUnregisterFrameGrabClasses();                                                  // 22
intptr_t CgFrameGrabPanelProc(void* panel, uint32_t code, uintptr_t wParam, intptr_t lParam);   // 23
intptr_t FrameGrabWndProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
}

// A copy of source (into destination, or a new output-size image for NULL)
// with the grab's filters applied when "useFilter" is on.
WrenImage* FrameGrabFilteredCopy(WrenImage* destination, const WrenImage* source);
enum : int { SEND_TO_OUTPUT = 1, SEND_TO_PREVIEW = 2, SEND_BACK_INTO_SOURCE = 4 };
void FrameGrabSendFrame(WrenImage* image, int flags);
// Grabs the input into image and filters it in place (host command 871).
void FrameGrabSetStill(WrenImage* image);
int FrameGrabHostGrab(const FrameGrabRequest* request);
// Shows image in the preview (unless drawing is held or there is no preview).
void FrameGrabShowPreview(const WrenImage* image);
// The crop frame onto a device context of the preview window.
void FrameGrabDrawCropFrame(void* dc);

// The channel states by mask (the current mask for 0).
void FrameStoreSetState(uint32_t mask, int32_t state);
int32_t FrameStoreGetState(uint32_t mask);

// The rectangle of the image (output size assumed when it is) on the
// clipboard as a 24-bit DIB; 1 when placed.
int ClipboardPutImageDib(void* window, const WrenImage* image, int32_t x, int32_t y, int32_t width, int32_t height);

// What tests and the host command read.
struct FrameGrabView {
    void* preview;          // NULL when there is none
    WrenImage* grab;        // the grab image
    WrenImage* previewImage;
    void* dialog;           // the remembered dialog
    double crop;            // percent
    uint32_t mask;          // the current record's channel mask (0 when none chosen)
    int recordChosen;
    int mode;               // frame-grab mode on
    ChannelStates states;
};
FrameGrabView FrameGrabInspect();
// Forgets the dialog, the crop and the states (tests start clean).
void FrameGrabReset();

// The system font's character set is a far-east one; a WM_CHAR byte joined
// with a waiting lead byte.
int SystemFontIsFarEast(void* window);
uint32_t DbcsCharFromWindowMessage(uint32_t message, uint32_t byte, uint32_t* code, int* leadState, uint8_t* leadByte);
