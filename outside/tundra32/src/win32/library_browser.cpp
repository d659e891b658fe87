// The library browser of ordinal 39: the items the operator chooses, each
// decoded into a library transfer block and handed to the caller's callback,
// one call per item, in the order chosen.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "corvane_transfer.h"
#include "koval32.h"
#include "toolkit_log.h"
#include "tundra32_dialogs.h"

namespace {

constexpr size_t kNameOffset = 8, kNameBytes = 260, kResultOffset = 420;

// The files chosen: the scripted answers queued up to the first cancel (or the
// end of the queue), else the system's open dialog with several files allowed.
std::vector<std::string> chooseItems(void* owner, const char* library) {
    std::vector<std::string> out;
    tundra::LogBox("Library", library ? library : "");
    std::optional<std::string> answer;
    bool scripted = false;
    while (tundra::TakeScriptedPath(answer)) {
        scripted = true;
        if (!answer) break;
        out.push_back(*answer);
    }
    if (scripted) return out;
    std::vector<char> files(32768, 0);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    HWND w = static_cast<HWND>(owner);
    ofn.hwndOwner = w && IsWindow(w) ? w : nullptr;
    ofn.lpstrFilter = "Images\0*.bmp;*.tga;*.png;*.jpg;*.jpeg;*.ksf\0All files\0*.*\0";
    ofn.lpstrFile = files.data();
    ofn.nMaxFile = DWORD(files.size());
    ofn.lpstrTitle = library;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    if (!GetOpenFileNameA(&ofn)) return out;
    // One file: its path; several: the folder, then the names, each ended by a zero.
    std::string first(files.data());
    const char* p = files.data() + first.size() + 1;
    if (!*p) {
        out.push_back(first);
        return out;
    }
    for (; *p; p += std::strlen(p) + 1) out.push_back(first + "\\" + p);
    return out;
}

// The picture of a file in a new movable block holding a transfer; NULL when it
// cannot be read.
HGLOBAL transferOf(const std::string& path) {
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    std::snprintf(s.path, sizeof s.path, "%s", path.c_str());
    if (kvConvert(&s, nullptr) != KV_OK || !s.width || !s.height) return nullptr;
    const int32_t w = s.width, h = s.height;
    if (w >= CORVANE_TRANSFER_MOST_SIDE || h >= CORVANE_TRANSFER_MOST_SIDE) return nullptr;
    const size_t bytes = sizeof(CorvaneTransferHead) + size_t(w) * 4 * size_t(h);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) return nullptr;
    auto* head = static_cast<CorvaneTransferHead*>(GlobalLock(block));
    if (!head) {
        GlobalFree(block);
        return nullptr;
    }
    *head = CorvaneTransferHead{uint32_t(bytes), w, h, 32, w * 4};
    int32_t span[2] = {w * 4, h};
    ImageTargetRecord t{};
    t.form = KV_FORM_TAG;
    t.pixelFormat = KV_PIXELS;
    t.width = uint16_t(w);
    t.rows = uint16_t(h);
    t.bitsPerPixel = 32;
    t.rowAddress = kvPinPointer(head + 1);
    t.rowSpan = kvPinPointer(span);
    ImageSourceRecord again{};
    again.form = KV_FORM_TAG;
    std::snprintf(again.path, sizeof again.path, "%s", path.c_str());
    const int ok = t.rowAddress && t.rowSpan && kvConvert(&again, &t) == KV_OK;
    kvUnpinPointer(t.rowAddress);
    kvUnpinPointer(t.rowSpan);
    GlobalUnlock(block);
    if (!ok) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

}  // namespace

namespace tundra {

typedef int32_t (*LibraryItemCallback)(void* request, void* transfer);

// Each chosen item: its name in the request, the result word 0, and its picture
// to the callback (which owns the block from then on). The number of items
// handed over.
int LibraryBrowse(void* owner, void* request, void* callback, const char* library) {
    if (!request || !callback) return 0;
    auto* r = static_cast<uint8_t*>(request);
    auto* cb = reinterpret_cast<LibraryItemCallback>(callback);
    int delivered = 0;
    for (const std::string& item : chooseItems(owner, library)) {
        if (item.size() >= kNameBytes) continue;  // a name the field cannot hold is not taken
        HGLOBAL block = transferOf(item);
        if (!block) continue;
        std::memset(r + kNameOffset, 0, kNameBytes);
        std::memcpy(r + kNameOffset, item.data(), item.size());
        const int32_t chosen = 0;
        std::memcpy(r + kResultOffset, &chosen, 4);
        cb(request, block);
        ++delivered;
    }
    return delivered;
}

}  // namespace tundra
