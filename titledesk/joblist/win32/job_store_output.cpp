// A store image straight to the output: cued (code 0), taken (24), or shown on the
// program channel bar's picture buttons only (others).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "bars/win32/program_channel_bar.h"
#include "joblist/win32/job_list.h"
#include "joblist/win32/job_list_links.h"
#include "hostkit.h"
#include "jrx32.h"
#include "koval32.h"
#include "playout/playout.h"
#include "shotbox/shot_numbers.h"
#include "store.h"
#include "take_request.h"

namespace {
constexpr UINT kButtonSetAttr = 0x40E;
constexpr WPARAM kImageBorrowed = 0x1172;  // the control keeps a copy
constexpr int kPreviewPictureFirst = 21039;
constexpr int kRunPanelPicture = 5418;
constexpr int kClearPlaylist = 11113;
constexpr uint32_t kPathHandleKind = 0x48544150u;  // "PATH"

// The request of the image (the path's handle registered for the call).
void FillRequest(CgTakeRequest& q, const StoreRecord& r, const char* path, uint32_t* pathHandle)
{
    // The handle refers to the caller's path buffer, which therefore has to stay in place until
    // the handle is released. Without a channel bar the output mask is 0.
    StoreImageMotion m;
    m.effect = r.effect;
    m.variant = r.effectVariant;
    m.size = r.size;
    m.frames = r.frames;
    m.speed = r.speed;
    m.direction = r.direction;
    *pathHandle = hkHandleRegister(const_cast<char*>(path), kPathHandleKind, nullptr);
    CProgramChannelBar* bar = CProgramChannelBar::Current();
    FillStoreImageRequest(q, m, g_onlineMode != 0, *pathHandle, uint32_t(strlen(path)),
                          bar ? uint32_t(bar->OutputMask()) : 0);
}

// The two values at 1524 and 1528 go to the video processor as parameter 103 when
// either is set.
void PassPair(const StoreRecord& r)
{
    int32_t pair[2];
    // Copied bytewise from a fixed offset, so the position of these two values in StoreRecord must
    // not shift.
    memcpy(pair, reinterpret_cast<const uint8_t*>(&r) + 1524, sizeof pair);
    if (pair[0] || pair[1]) JRX(1, 103, reinterpret_cast<intptr_t>(pair));
}

// The image's 136 x 102 thumbnail from the store (the path lower-cased); null when
// the read fails.
HBITMAP ReadThumbnail(const StoreRecord& r)
{
    ImageSourceRecord source{};
    ImageTargetRecord target{};
    source.form = target.form = KV_FORM_TAG;
    source.options = STORE_READ_STAMP;
    // strnlen bounds the name, which may fill its field without a closing zero.
    std::string lower(r.storeName, strnlen(r.storeName, sizeof r.storeName));
    for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
    strncpy(source.path, lower.c_str(), sizeof source.path - 1);
    HBITMAP out = nullptr;
    target.width = STORE_STAMP_WIDTH;
    target.rows = STORE_STAMP_HEIGHT;
    target.deviceBitmapOut = kvPinPointer(&out);
    const int ok = StoreReadImage(nullptr, &source, &target, &r);
    kvUnpinPointer(target.deviceBitmapOut);
    // A failed read may still have left a bitmap, which is deleted here. A returned bitmap belongs
    // to the caller, who must delete it.
    if (!ok && out) {
        ::DeleteObject(out);
        out = nullptr;
    }
    return out;
}

// The control keeps its own copy, so the caller may delete the picture straight after the call. A
// null text leaves the caption unchanged.
void ShowOn(HWND button, HBITMAP picture, const char* text)
{
    if (!button) return;
    ::SendMessageA(button, kButtonSetAttr, kImageBorrowed, reinterpret_cast<LPARAM>(picture));
    if (text) ::SetWindowTextA(button, text);
    ::InvalidateRect(button, nullptr, TRUE);
    ::UpdateWindow(button);
}

// The channels chosen by the output setting: bits 1, 2, 4, or channel 1 for none.
bool ChannelChosen(int mask, int k) { return mask == 0 ? k == 0 : (mask & (1 << k)) != 0; }
}  // namespace

void CJobList::OutputStoreImage(int code, int, const void* storeRecord)
{
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0, shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // Ctrl and Shift together clear the playlist instead. The test comes before the record check,
    // so it works without a store record too.
    if (ctrl && shift) {
        ::SendMessageA(m_hWnd, WM_COMMAND, kClearPlaylist, 0);
        return;
    }
    if (!storeRecord || !JobHostInstalled()) return;
    const StoreRecord& r = *static_cast<const StoreRecord*>(storeRecord);
    JobHost& host = Job();
    CProgramChannelBar* bar = CProgramChannelBar::Current();
    // A mask of 5 has bits 1 and 4 set and chooses the first and third channels; 0 chooses just
    // the first.
    const int mask = bar ? bar->OutputMask() : 0;
    char number[16];
    snprintf(number, sizeof number, "%d", r.number);
    // One byte longer than the stored name and zero-filled, so the copy ends in a zero even when
    // the name fills its field.
    char path[sizeof r.storeName + 1] = {};
    memcpy(path, r.storeName, sizeof r.storeName);
    if (code == 0 || code == 24) {
        CgTakeRequest q;
        uint32_t pathHandle = 0;
        FillRequest(q, r, path, &pathHandle);
        if (code == 24) JRX(1, 100, 0);
        PassPair(r);
        // The request and the path are locals of this call, and the handle is released right after
        // the command returns.
        host.SendPageEngineCommand(code == 24 ? 892 : 880, reinterpret_cast<intptr_t>(&q));
        if (pathHandle) hkHandleRelease(pathHandle);
    }
    if (!bar || !bar->m_hWnd) return;
    // A cue changes just the preview pictures, since nothing has gone to the program output yet.
    if (code == 0) {
        for (int k = 0; k < 3; ++k) {
            HWND button = ::GetDlgItem(bar->m_hWnd, kPreviewPictureFirst + k);
            if (!ChannelChosen(mask, k) || !button || StoreGetLastError() != 0) continue;
            if (HBITMAP thumb = ReadThumbnail(r)) {
                ShowOn(button, thumb, number);
                ::DeleteObject(thumb);
            }
        }
        return;
    }
    for (int k = 0; k < 3; ++k) {
        HWND program = ::GetDlgItem(bar->m_hWnd, kChannelPictureFirst + k);
        if (!ChannelChosen(mask, k) || !program) continue;
        HBITMAP thumb = ReadThumbnail(r);
        if (!thumb) continue;
        // A take shows the image on both the program and preview pictures of each chosen channel.
        // Another code does so only while the bar's preview is checked, though the run panel's
        // picture below can still change in either case.
        if (code == 24 || bar->PreviewChecked()) {
            ShowOn(program, thumb, number);
            ShowOn(::GetDlgItem(bar->m_hWnd, kPreviewPictureFirst + k), thumb, number);
        }
        if (JobListLinksNow().LivePreview() && host.RunPanelExists())
            if (HWND panel = JobListLinksNow().RunPanelWindow())
                ShowOn(::GetDlgItem(panel, kRunPanelPicture), thumb, nullptr);
        ::DeleteObject(thumb);
    }
}
