// Scrap-book notices through the EMB family's Dlg entry (drop, drag out, what the
// component can take) and the logo plug-in's take and cue to the video processor.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "../endpoint_party.h"
#include "bridge_fixture.h"
#include "hwb32.h"
#include "jrx32.h"

namespace views_test {

namespace {

using endpoint_test::PatternPixel;

// Runs the EMB bridge against an emblem component whose format list the fixture sets, and checks
// what reaches that component, the scrap book and the video processor. SetUp declares the formats
// before the bridge attaches, then opens an emptied scrap book. The tests send the registered
// scrap-book message through EMB_Dlg, with the notice number in wParam and a ScrapbookItem in
// lParam. What the component took is read back as three words, while the video processor is judged
// by its call log and a copied frame.
ExchangeFormatDescriptor format(uint32_t f, uint32_t medium, uint32_t importWord, uint32_t exportWord) {
    ExchangeFormatDescriptor d{};
    d.format = f;
    d.medium = medium;
    d.importWord = importWord;
    d.exportWord = exportWord;
    return d;
}

// Requires the formats to be set before initEmb and the scrap book to be open before a test body
// runs. TearDown undoes this in reverse: scrap book, bridge, then the base fixture.
class ScrapbookNotices : public BridgeViews {
protected:
    UINT notice = 0;
    void SetUp() override {
        BridgeViews::SetUp();
        // The logo plug-in takes and gives images, takes text and textures.
        const ExchangeFormatDescriptor list[] = {
            format(1, EXCHANGE_MEDIUM_IMAGE, 0x20000005, 0x20000007),
            format(2, EXCHANGE_MEDIUM_MEMORY, 0x20000001, 0),
            format(4, EXCHANGE_MEDIUM_IMAGE, 0x20000005, 0),
        };
        emblemkit.formats(list, 3);
        ASSERT_EQ(initEmb(), 1);
        notice = BridgeScrapbookMessage();
        ASSERT_NE(notice, 0u);
        RECT rc{0, 0, 300, 120};
        ASSERT_TRUE(SB_ExOpen("book.dat", frame, &rc));
        // Starts each test from an empty book, so the item index reads -1 until something is added
        // and 0 after the first entry.
        SB_Clear(1);
    }
    void TearDown() override {
        SB_Close();
        Close_EMB_Dll();
        BridgeViews::TearDown();
    }
    // Returns width, height and the first pixel of the last image taken, or an empty vector when
    // the probe does not fill all 12 bytes. Empty therefore means that nothing arrived.
    std::vector<uint32_t> received() {
        uint32_t words[3] = {};
        auto fn = emblemkit.fn<ProbeReceivedFn>("ProbeReceived");
        if (fn(words, sizeof words) != sizeof words) return {};
        return {words[0], words[1], words[2]};
    }
    void clearReceived() { emblemkit.clear(); }
};

TEST_F(ScrapbookNotices, DragOutAddsTheComponentsImageOnceAndADropBringsItBack) {
    ScrapbookItem out{};
    // Notice 3 is the drag out: the bridge fills the zeroed item from the component and also adds
    // one entry to the book.
    EMB_Dlg(nullptr, notice, 3, reinterpret_cast<LPARAM>(&out));
    EXPECT_EQ(out.kind, uint32_t(SB_KIND_IMAGE));
    EXPECT_EQ(SB_GetItemIndex(), 0) << "one entry added";
    SB_Free(&out);

    // The entry's image, dropped on the component, arrives at its size.
    ScrapbookItem in{};
    ASSERT_TRUE(SB_GetItem(1, 0, &in));
    EMB_Dlg(nullptr, notice, 1, reinterpret_cast<LPARAM>(&in));
    EXPECT_EQ(received(), (std::vector<uint32_t>{8, 6, PatternPixel(0, 0)}));
    SB_Free(&in);
    EXPECT_EQ(SB_GetItemIndex(), 0) << "a drop adds nothing";
}

TEST_F(ScrapbookNotices, ADroppedItemNamingAFileBringsThatImage) {
    // A 5 x 3 still; the item names its file.
    const std::string file = folder->file("still.bmp");
    // The pattern is shifted by one column, so the file's first pixel is PatternPixel(1, 0), not
    // the PatternPixel(0, 0) of the component's own picture.
    ASSERT_TRUE(endpoint_test::WriteImageFile(file, 5, 3, [](int x, int y) { return PatternPixel(x + 1, y); }));

    // The kind and the slot together decide whether the name is followed: a page brings its image
    // from the image slot but not from the data slot.
    struct Case {
        uint32_t kind;
        int slot;
        bool arrives;
    } cases[] = {
        {SB_KIND_IMAGE, SB_SLOT_IMAGE, true},   {SB_KIND_TEXTURE, SB_SLOT_DATA, true},
        {SB_KIND_PAGE, SB_SLOT_IMAGE, true},    {SB_KIND_PAGE, SB_SLOT_DATA, false},
        {SB_KIND_PAINT, SB_SLOT_IMAGE, false},
    };
    for (const auto& c : cases) {
        // Forgets the previous case's image; otherwise a case that must bring nothing would still
        // read the earlier one.
        clearReceived();
        ScrapbookItem item{};
        item.kind = c.kind;
        // One byte more than the name, zero-filled, leaves the terminator in place after memcpy
        // copies only the characters.
        HGLOBAL name = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, file.size() + 1);
        std::memcpy(GlobalLock(name), file.c_str(), file.size());
        GlobalUnlock(name);
        ASSERT_TRUE(SB_ItemSetBlock(&item, c.slot, name));
        EMB_Dlg(nullptr, notice, 1, reinterpret_cast<LPARAM>(&item));
        if (c.arrives)
            EXPECT_EQ(received(), (std::vector<uint32_t>{5, 3, PatternPixel(1, 0)})) << c.kind << " " << c.slot;
        else
            EXPECT_TRUE(received().empty()) << c.kind << " " << c.slot;
        SB_Free(&item);
    }
}

TEST_F(ScrapbookNotices, QueryFiveSetsTheWordsOfWhatTheComponentTakes) {
    ScrapbookItem q{};
    // Notice 5 adds no entry; it answers in the item's accept words, from the import side of the
    // formats declared in SetUp.
    EMB_Dlg(nullptr, notice, 5, reinterpret_cast<LPARAM>(&q));
    EXPECT_EQ(q.acceptA, 1u);    // images (formats 1 and 4)
    EXPECT_EQ(q.accept180, 1u);  // text
    EXPECT_EQ(q.acceptC, 0u);    // no logos
    EXPECT_EQ(q.accept228, 1u);  // textures
    EXPECT_EQ(SB_GetItemIndex(), -1);
}

TEST_F(ScrapbookNotices, TakeAndCueGoToTheVideoProcessor) {
    std::ofstream(folder->file("velmor.ini"), std::ios::app)
        << "\r\n[Configuration]\r\nHorzResolution=640\r\nVertResolution=480\r\n";
    // The format record is read at the bridge's start: start it again.
    Close_EMB_Dll();
    ASSERT_EQ(initEmb(), 1);
    // The JRX(-1, 0, 0) calls at both ends keep this test's processor state apart from that of
    // other tests.
    JRX(-1, 0, 0);
    JrxTestSetRealTime(0);
    ASSERT_NE(JRX(0, 0, 0), 0);
    struct Case {
        UINT command;
        std::vector<int32_t> operations;
    } cases[] = {{BRIDGE_CMD_TAKE, {2, 10, 12}}, {BRIDGE_CMD_CUE, {2, 11}}};
    // The log is cleared before each command, and the whole vector is compared, so an extra,
    // absent or reordered operation fails the case.
    for (const auto& c : cases) {
        JrxTestClearLog();
        EXPECT_EQ(EMB_Dlg(nullptr, WM_COMMAND, c.command, 0), 1);
        std::vector<int32_t> ops;
        for (int i = 0, n = JrxTestCallCount(); i < n; ++i) {
            JrxCallRecord r{};
            JrxTestCall(i, &r);
            ops.push_back(r.operation);
        }
        EXPECT_EQ(ops, c.operations) << c.command;
    }
    // The component's 8 x 6 picture is centred on the frame.
    std::vector<uint32_t> px(640 * 480);
    ASSERT_EQ(JrxTestCopyFrame(1, 0, px.data(), 640 * 4), 1);
    // Centring gives left (640 - 8) / 2 = 316 and top (480 - 6) / 2 = 237, so this index is the
    // picture's top left pixel.
    EXPECT_EQ(px[237 * 640 + 316], PatternPixel(0, 0));
    JRX(-1, 0, 0);
}

}  // namespace

}  // namespace views_test
