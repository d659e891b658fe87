// The library transfer with the owner (message 0x520) and the add-item dialog.
#include "transfer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "datakeep.h"
#include "dialog_template.h"
#include "hostkit.h"
#include "registry_internal.h"
#include "vlmhive.h"

namespace vlmhive {
namespace {

// Counted in bytes from the start of the caller's record; RegAddItem copies two bytes from here
// and reads nothing else of it.
constexpr size_t kAddRecordKind = 8;  // the 16-bit kind in the add-item record
constexpr int kNameEdit = 100;
constexpr int kPageKind = 1;  // layouts travel as pages, every other kind as a global block

// Lives on askName's stack for the length of the modal dialog; nameProc reaches it through
// DWLP_USER and fills it on OK only.
struct NameAsk {
    std::string name;
};

INT_PTR CALLBACK nameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        // lp is the NameAsk pointer given to DialogBoxIndirectParamA. WM_COMMAND does not carry
        // it, so it is kept with the window.
        SetWindowLongPtrA(w, DWLP_USER, lp);
        // The limit leaves room for the NUL in the buffer that the OK branch reads into.
        SendDlgItemMessageA(w, kNameEdit, EM_LIMITTEXT, REG_DESCRIPTION_MAX, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            char buf[REG_DESCRIPTION_MAX + 1] = {};
            GetDlgItemTextA(w, kNameEdit, buf, sizeof buf);
            reinterpret_cast<NameAsk*>(GetWindowLongPtrA(w, DWLP_USER))->name = buf;
            EndDialog(w, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(w, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// The name of the new item: the scripted one, else the operator's; false on cancel.
bool askName(HWND owner, std::string& name) {
    // When ScriptedName returns true no dialog opens, and the name is judged by the same emptiness
    // test below.
    if (!ScriptedName(name)) {
        DialogTemplate t(L"Add Item", 180, 50);
        t.item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 5, 8, 170, 12, kNameEdit, 0x0081, L"");
        t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 30, 50, 14, IDOK, 0x0080, L"OK");
        t.item(BS_PUSHBUTTON | WS_TABSTOP, 125, 30, 50, 14, IDCANCEL, 0x0080, L"Cancel");
        NameAsk ask;
        HWND o = owner && IsWindow(owner) ? owner : nullptr;
        // Modal, so ask outlives the dialog. A cancel and a dialog that could not be created both
        // give something other than IDOK.
        if (DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.get(), o, nameProc, reinterpret_cast<LPARAM>(&ask)) !=
            IDOK)
            return false;
        name = ask.name;
    }
    // OK on an empty edit counts as a cancel.
    return !name.empty();
}

}  // namespace

LibraryTransferRecord SendTransfer(HWND owner, int code, LibraryTransferRecord record) {
    // SendMessageA returns after the owner has handled the message, so the address of this
    // by-value parameter stays valid and the owner's answers are in it afterwards. Without a live
    // window the record comes back unchanged.
    if (owner && IsWindow(owner)) SendMessageA(owner, REG_TRANSFER_MESSAGE, WPARAM(code), reinterpret_cast<LPARAM>(&record));
    return record;
}

bool TakeOwnerData(const LibraryTransferRecord& given, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (given.size == 0) return false;
    if (given.dataKind == REG_DATA_PAGE) {
        const void* page = hkHandleResolve(given.data, 0);
        // An oversized page is refused whole, while an oversized claim on a global block is cut
        // further down.
        if (!page || given.size > REG_PAGE_MAX) return false;
        const auto* p = static_cast<const uint8_t*>(page);
        // The page is only copied: it stays the owner's, and so does its handle.
        bytes.assign(p, p + given.size);
        return true;
    }
    if (given.dataKind != REG_DATA_GLOBAL) return false;
    HGLOBAL block = static_cast<HGLOBAL>(hkHandleResolve(given.data, 0));
    if (!block) return false;
    // The size the owner reports is kept within its block.
    SIZE_T have = GlobalSize(block);
    // A claim of 5000 on a block whose GlobalSize is 64 copies 64 bytes; a claim of 10 copies 10.
    size_t n = std::min<size_t>(given.size, have);
    if (const void* p = GlobalLock(block)) {
        bytes.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        GlobalUnlock(block);
    }
    // The handle goes before the block, so no registered handle names freed memory. Both go even
    // if the lock failed.
    hkHandleRelease(given.data);
    GlobalFree(block);
    return !bytes.empty();
}

bool HandOver(HWND owner, int32_t kind, int32_t number, void* data, int32_t size) {
    // From here on data is no longer the caller's: each path that returns false frees it, and a
    // sent record belongs to the owner.
    if (!owner || !IsWindow(owner)) {
        DkFree(data);
        return false;
    }
    LibraryTransferRecord r{};
    r.itemNumber = uint16_t(number);
    r.size = uint32_t(size);
    void* object = data;
    // A page passes on the datakeep block itself; other kinds are copied into a movable global
    // block, which the receiver frees with GlobalFree.
    if (kind == kPageKind) {
        r.dataKind = REG_DATA_PAGE;
    } else {
        r.dataKind = REG_DATA_GLOBAL;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size));
        void* p = block ? GlobalLock(block) : nullptr;
        if (p) {
            std::memcpy(p, data, size_t(size));
            GlobalUnlock(block);
        }
        // The source is freed before the outcome is tested, so a failed allocation does not leak
        // it.
        DkFree(data);
        if (!p) {
            if (block) GlobalFree(block);
            return false;
        }
        object = block;
    }
    r.data = hkHandleRegister(object, 0, nullptr);
    if (!r.data) {
        if (kind == kPageKind) DkFree(data);
        else GlobalFree(static_cast<HGLOBAL>(object));
        return false;
    }
    SendTransfer(owner, REG_TRANSFER_TAKE, r);
    // The handle is valid only while the owner handles the message; the object behind it is not
    // freed here.
    hkHandleRelease(r.data);
    LibraryTransferRecord refresh{};
    refresh.itemNumber = uint16_t(number);
    SendTransfer(owner, REG_TRANSFER_REFRESH, refresh);
    return true;
}

}  // namespace vlmhive

using namespace vlmhive;

extern "C" int32_t RegAddItem(void* owner, int32_t, const void* record, uint32_t) {
    HWND o = static_cast<HWND>(owner);
    if (!record || !o || !IsWindow(o)) return 0;
    uint16_t kind;
    std::memcpy(&kind, static_cast<const uint8_t*>(record) + kAddRecordKind, sizeof kind);
    std::string name;
    // The name comes first, so a cancel sends the owner nothing.
    if (!askName(o, name)) return 0;
    LibraryTransferRecord numbered = SendTransfer(o, REG_TRANSFER_NUMBER, LibraryTransferRecord{});
    LibraryTransferRecord ask{};
    ask.itemNumber = numbered.itemNumber;
    LibraryTransferRecord given = SendTransfer(o, REG_TRANSFER_GIVE, ask);
    std::vector<uint8_t> bytes;
    if (!TakeOwnerData(given, bytes)) return 0;
    // The result is where the record really stands, which can differ from the number asked for: if
    // 3 is held by another name, the record may land at 4. The thumbnail request must therefore
    // carry this result.
    int32_t at = RegPutRecordAt(kind, numbered.itemNumber, name.c_str(), bytes.data(), int32_t(bytes.size()));
    if (at < 0) return 0;
    LibraryTransferRecord stored{};
    stored.itemNumber = uint16_t(at);
    SendTransfer(o, REG_TRANSFER_THUMBNAIL, stored);
    return 1;
}
