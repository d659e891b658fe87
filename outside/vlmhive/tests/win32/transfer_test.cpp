// The add-item dialog and the browser handing records to a test owner through the
// library transfer message.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datakeep.h"
#include "hostkit.h"
#include "td_testsupport.h"
#include "../stored_record.h"
#include "vlmhive.h"
#include "vlmhive_transfer.h"

namespace {

// One message as the owner saw it, with the record copied before the owner writes its answer into
// it.
struct Received {
    int code;
    LibraryTransferRecord record;
    std::string bytes;  // what code 2 handed over
};

// The owner: reports its item number for code 4, gives what the test set for code 1
// and takes the data of code 2, freeing it as its owner.
struct Owner {
    HWND window = nullptr;
    uint16_t number = 0;
    LibraryTransferRecord give{};
    std::vector<Received> got;
    std::vector<int> codes() const {
        std::vector<int> c;
        for (auto& r : got) c.push_back(r.code);
        return c;
    }
};
// The window procedure finds the current test's Owner here. While it is null, all messages take
// the default handling.
Owner* g_owner = nullptr;

LRESULT CALLBACK ownerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != REG_TRANSFER_MESSAGE || !g_owner) return DefWindowProcA(w, msg, wp, lp);
    auto* r = reinterpret_cast<LibraryTransferRecord*>(lp);
    // Copied before the branches below change *r, so got shows what the registry sent and not what
    // was answered.
    Received seen{int(wp), *r, {}};
    if (wp == REG_TRANSFER_NUMBER) r->itemNumber = g_owner->number;
    if (wp == REG_TRANSFER_GIVE) {
        // Only these three fields of give reach the registry; its other fields are ignored.
        r->dataKind = g_owner->give.dataKind;
        r->size = g_owner->give.size;
        r->data = g_owner->give.data;
    }
    if (wp == REG_TRANSFER_TAKE) {
        // The handle must be resolved inside the message, because the sender releases it as soon
        // as the message returns.
        void* object = hkHandleResolve(r->data, 0);
        if (r->dataKind == REG_DATA_PAGE && object) {
            seen.bytes.assign(static_cast<char*>(object), r->size);
            // The two kinds need different release calls: a page is a datakeep block, the other a
            // global one. In both branches the bytes are copied out first.
            DkFree(object);
        } else if (r->dataKind == REG_DATA_GLOBAL && object) {
            auto block = static_cast<HGLOBAL>(object);
            seen.bytes.assign(static_cast<char*>(GlobalLock(block)), r->size);
            GlobalUnlock(block);
            GlobalFree(block);
        }
    }
    g_owner->got.push_back(seen);
    return 1;
}

class Transfer : public ::testing::Test {
protected:
    void SetUp() override {
        int h = DkOpenDual(nullptr, path.c_str());
        // The kind sits in the high 16 bits: 0x00010003 and 0x00050002. One record of each kind
        // covers both ways of handing data over.
        int32_t k1 = int32_t((1u << 16) | 3u), k5 = int32_t((5u << 16) | 2u);
        DkWrite(h, &k1, "\x01" "Three", "page-three", 10);
        DkWrite(h, &k5, "\x05" "Table", "a\0b\0", 4);
        DkClose(h);
        RegSetDatabasePath(path.c_str());
        WNDCLASSA wc{};
        wc.lpfnWndProc = ownerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VlmhiveTestOwner";
        // The class outlives the test. When several tests share a process, later registrations
        // fail and the windows use the first one, which has the same procedure.
        RegisterClassA(&wc);
        owner.window = CreateWindowExA(0, "VlmhiveTestOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       GetModuleHandleA(nullptr), nullptr);
        g_owner = &owner;
        std::memset(record, 0, sizeof record);
    }
    void TearDown() override {
        // Cleared before the window goes, so that no late message reaches the fixture's Owner.
        g_owner = nullptr;
        DestroyWindow(owner.window);
        RegSetDatabasePath(nullptr);
    }
    // Runs RegAddItem with a record that is zero except for the 16-bit kind at byte 8.
    int32_t add(uint16_t kind) {
        std::memcpy(record + 8, &kind, 2);
        return RegAddItem(owner.window, 0, record, 0x10000);
    }
    td_test::TempDir dir;
    std::string path = dir.file("velmor.reg");
    Owner owner;
    uint8_t record[152];
};

}  // namespace

TEST_F(Transfer, AddItemStoresThePageTheOwnerGivesAndAsksItsThumbnail) {
    // The page is longer than the 200 bytes offered, so storing too much would show in the
    // comparison.
    std::vector<char> page(300, 'p');
    page[0] = 'P';
    uint32_t handle = hkHandleRegister(page.data(), 0, nullptr);
    owner.number = 3;  // held by "Three": the new name takes the next free number
    owner.give = {0, REG_DATA_PAGE, 0, 0, 200, handle};
    RegScriptName("My Layout");
    ASSERT_EQ(add(1), 1);
    EXPECT_EQ(owner.codes(), (std::vector<int>{REG_TRANSFER_NUMBER, REG_TRANSFER_GIVE, REG_TRANSFER_THUMBNAIL}));
    // The number answered to the first request comes back in the second. Record 3 is held, so the
    // new one is stored at 4, and the thumbnail request names 4.
    EXPECT_EQ(owner.got[1].record.itemNumber, 3);
    EXPECT_EQ(owner.got[2].record.itemNumber, 4);
    std::string name;
    EXPECT_EQ(StoredRecord(1, 4, &name), std::string(page.data(), 200));
    EXPECT_EQ(name, "My Layout");
    EXPECT_EQ(StoredRecord(1, 3), "page-three");
    EXPECT_EQ(hkHandleResolve(handle, 0), page.data());  // the page stays the owner's
    hkHandleRelease(handle);
}

TEST_F(Transfer, AGlobalBlockGivesNoMoreThanItsOwnSize) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 64);
    std::memset(GlobalLock(block), 's', 64);
    GlobalUnlock(block);
    // GlobalSize may be more than the 64 bytes asked for, so the stored size is compared with this
    // value. It is read now because adding the item frees the block.
    SIZE_T own = GlobalSize(block);
    ASSERT_GE(own, 64u);
    owner.number = 7;
    // The owner claims 5000 bytes; only what the block really has may be stored.
    owner.give = {0, REG_DATA_GLOBAL, 0, 0, 5000, hkHandleRegister(block, 0, nullptr)};
    RegScriptName("Big Style");
    ASSERT_EQ(add(14), 1);
    EXPECT_EQ(StoredRecord(14, 7).size(), own);
    EXPECT_EQ(owner.got.back().code, REG_TRANSFER_THUMBNAIL);
    EXPECT_EQ(owner.got.back().record.itemNumber, 7);
    EXPECT_EQ(hkHandleResolve(owner.give.data, 0), nullptr);  // the block became the registry's
}

TEST_F(Transfer, RefusedPagesAndACancelledNameStoreNothing) {
    std::vector<char> page(16, 'x');
    uint32_t handle = hkHandleRegister(page.data(), 0, nullptr);
    // A refused answer still shows the number and give requests but no thumbnail request. A
    // cancelled name shows no request at all, since the name is asked before the owner.
    struct Case {
        const char* what;
        const char* name;
        uint32_t dataKind, size, data;
        std::vector<int> codes;
    } cases[] = {
        {"page of 0 bytes", "Empty", REG_DATA_PAGE, 0, handle, {REG_TRANSFER_NUMBER, REG_TRANSFER_GIVE}},
        {"page too large", "Huge", REG_DATA_PAGE, REG_PAGE_MAX + 1, handle, {REG_TRANSFER_NUMBER, REG_TRANSFER_GIVE}},
        {"no data", "None", REG_DATA_GLOBAL, 10, 0, {REG_TRANSFER_NUMBER, REG_TRANSFER_GIVE}},
        {"other data kind", "Odd", 3, 10, handle, {REG_TRANSFER_NUMBER, REG_TRANSFER_GIVE}},
        {"name cancelled", nullptr, REG_DATA_PAGE, 10, handle, {}},
    };
    for (const Case& c : cases) {
        owner.got.clear();
        owner.number = 9;
        owner.give = {0, c.dataKind, 0, 0, c.size, c.data};
        // A null name scripts a cancel.
        RegScriptName(c.name);
        EXPECT_EQ(add(1), 0) << c.what;
        EXPECT_EQ(owner.codes(), c.codes) << c.what;
        // Only the fixture's "Three" is there after each case.
        EXPECT_EQ(RegCountRecords(1), 1) << c.what;
    }
    // The registry released none of the refused handles of the page kind, so the test does it.
    hkHandleRelease(handle);
    // A null record is refused before the owner is asked anything.
    EXPECT_EQ(RegAddItem(owner.window, 0, nullptr, 0), 0);
}

TEST_F(Transfer, BrowserHandsTheChoiceToTheOwner) {
    // Kind 1 must arrive as a page and kind 5 as a global block. The second string is given its
    // length because it contains NULs.
    struct Case {
        int kind, number;
        uint32_t dataKind;
        std::string bytes;
    } cases[] = {{1, 3, REG_DATA_PAGE, "page-three"}, {5, 2, REG_DATA_GLOBAL, std::string("a\0b\0", 4)}};
    for (const Case& c : cases) {
        owner.got.clear();
        RegScriptBrowser(c.number);
        ASSERT_EQ(RegBrowse(owner.window, c.kind, 0x60C0, nullptr, nullptr), 1) << c.kind;
        ASSERT_EQ(owner.codes(), (std::vector<int>{REG_TRANSFER_TAKE, REG_TRANSFER_REFRESH})) << c.kind;
        // Refers into owner.got, so it is valid only until the next round clears the vector.
        const LibraryTransferRecord& take = owner.got[0].record;
        EXPECT_EQ(take.dataKind, c.dataKind);
        EXPECT_EQ(take.itemNumber, c.number);
        EXPECT_EQ(take.size, c.bytes.size());
        EXPECT_EQ(owner.got[0].bytes, c.bytes);
        EXPECT_EQ(hkHandleResolve(take.data, 0), nullptr);  // the handle lived for the message only
        EXPECT_EQ(owner.got[1].record.itemNumber, c.number);
    }
    owner.got.clear();
    RegScriptBrowser(-1);
    // A cancelled browse sends neither the data nor the refresh.
    EXPECT_EQ(RegBrowse(owner.window, 1, 0x60C0, nullptr, nullptr), 0);
    EXPECT_TRUE(owner.got.empty());
}
