// Character copy with each character's own attributes, the glyph lock, byte
// joining, the memory-error exit, frame images, and Arabic contextual shaping.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "edit/arabic_shaping.h"
#include "edit/engine_services.h"
#include "edit/text_get_element_chars.h"
#include "editor_fixture.h"
#include "font_table.h"
#include "wrenmix.h"

using namespace pagetest;

namespace {

// TextGetElementChars fills two parallel outputs from the element: 16-bit codes and, when a buffer
// is given, one CHAR_TRANSFER_BYTES record per copied character. The flags decide which stored
// characters count, so an output index need not equal the index in the line.
class CharCopy : public TextTest {};

TEST_F(CharCopy, TheMaximumBoundsWhatIsWritten) {
    line("ab\tc");
    // The maximum counts cells including the closing zero: 3 leaves room for a and b, 1 only for
    // the zero. The result excludes that zero. With the tab skipped, the same line yields three
    // characters instead of four.
    struct Case {
        int max, flags;
        std::u16string want;
        int result;
    } cases[] = {
        {20, CHARS_SKIP_TABS, u"abc", 3}, {20, 0, u"ab\tc", 4}, {3, 0, u"ab", 2}, {1, 0, u"", 0}, {0, 0, u"", 0},
    };
    for (const Case& c : cases) {
        // Both buffers start with a fill value, so an untouched cell can be told from a written
        // one. Eight cells are enough even for a maximum of 20, because the line ends after four
        // characters and its zero.
        std::vector<uint16_t> out(8, 0x5555);
        std::vector<uint8_t> records(8 * CHAR_TRANSFER_BYTES, 0xAB);
        EXPECT_EQ(TextGetElementChars(p, te, out.data(), records.data(), c.max, c.flags), c.result) << c.max;
        const size_t n = c.want.size();
        EXPECT_EQ(std::u16string(out.begin(), out.begin() + long(n)), c.want) << c.max;
        if (c.max == 0) {
            EXPECT_EQ(out[0], 0x5555) << "max 0 writes nothing";
            EXPECT_EQ(records[0], 0xAB);
        } else {
            EXPECT_EQ(out[n], 0);
            EXPECT_EQ(out[n + 1], 0x5555);
            // No record past the characters copied.
            EXPECT_EQ(records[n * CHAR_TRANSFER_BYTES], 0xAB) << c.max;
        }
    }
}

TEST_F(CharCopy, AZeroCodeOfWidthMinusOneCopiesAsALineFeed) {
    line("ab");
    // The inserted character sits between a and b. Kept, it raises the count from 2 to 3, so a
    // code of 0 inside the element does not end the copy; without the flag it is left out.
    LayoutInsertChar(p, 1, 0, -1, 0, 0);
    uint16_t out[8];
    ASSERT_EQ(TextGetElementChars(p, te, out, nullptr, 8, CHARS_KEEP_ZEROS), 3);
    EXPECT_EQ(std::u16string(out, out + 3), u"a\nb");
    ASSERT_EQ(TextGetElementChars(p, te, out, nullptr, 8, 0), 2);
}

TEST_F(CharCopy, EachRecordHoldsTheRunOfItsOwnCharacter) {
    line("a\tb");
    // b is character 2 of the line but record 1 of the output once the tab is skipped. Giving b
    // alone its own run exposes a copy that looks up attributes by output index.
    TE_RECORD* bRun = run(2, 1);  // b alone
    bRun->txHeight = 77;
    TxSetCGroup(bRun, 12);
    std::vector<uint8_t> records(4 * CHAR_TRANSFER_BYTES);
    uint16_t out[4];
    ASSERT_EQ(TextGetElementChars(p, te, out, records.data(), 4, CHARS_SKIP_TABS), 2);
    CharTransferRecord a{}, b{};
    std::memcpy(&a, records.data(), sizeof a);
    std::memcpy(&b, records.data() + CHAR_TRANSFER_BYTES, sizeof b);
    EXPECT_EQ(a.code, 'a');
    EXPECT_EQ(a.attributes.txHeight, te->txHeight);
    EXPECT_EQ(b.code, 'b');
    EXPECT_EQ(b.attributes.txHeight, 77) << "b's record must carry b's run, not the tab's";
    EXPECT_EQ(TxCGroup(&b.attributes), 12);
    // Both carry the element's colour record.
    COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID);
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(std::memcmp(&b.colour, cr, 64), 0);
}

// ---- the glyph lock ----

std::recursive_mutex g_engineLock;
std::atomic<int> g_held{0};

// The hooks route the engine's lock to a recursive mutex, so a test can see whether a glyph call
// left it held. The lambdas capture nothing and therefore work on globals.
class GlyphLock : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        CgTextHooks().lockEnter = [] {
            g_engineLock.lock();
            ++g_held;
        };
        CgTextHooks().lockLeave = [] {
            --g_held;
            g_engineLock.unlock();
        };
    }
    // The owner of a recursive mutex could enter again, so another thread has to try. The join
    // comes before the return because the thread writes entered by reference.
    static bool otherThreadEnters() {
        bool entered = false;
        std::thread t([&] {
            entered = g_engineLock.try_lock();
            if (entered) g_engineLock.unlock();
        });
        t.join();
        return entered;
    }
};

// The render call enters the lock and the release call leaves it, even when no glyph comes back. A
// caller that skipped the release on a null result would keep other threads out.
TEST_F(GlyphLock, NoGlyphStillHoldsTheLockUntilItIsLeft) {
    ASSERT_EQ(FontLibraryHandle(), 0u);  // no library: no glyph on either mode
    FontGlyphMetrics m;
    std::memset(&m, 0x7F, sizeof m);
    EXPECT_EQ(FontRenderGlyphLocked(p, 9, 0, &m), nullptr);
    EXPECT_EQ(m.advance, 0) << "mode 0 leaves the record zeroed";
    EXPECT_EQ(g_held, 1);
    EXPECT_FALSE(otherThreadEnters());
    FontReleaseGlyphLock();
    EXPECT_EQ(g_held, 0);
    EXPECT_TRUE(otherThreadEnters());

    // Mode 1 takes the address of a pointer where mode 0 takes the record itself. The pointer
    // starts at a non-null address, so finding it null afterwards proves that the call stored into
    // it.
    const FontGlyphMetrics* glyph = reinterpret_cast<const FontGlyphMetrics*>(&m);
    EXPECT_EQ(FontRenderGlyphLocked(p, 'A', 1, &glyph), nullptr);
    EXPECT_EQ(glyph, nullptr) << "other modes store the library's glyph, none here";
    EXPECT_FALSE(otherThreadEnters());
    FontReleaseGlyph(0, glyph);  // the core's name for the same leave
    EXPECT_TRUE(otherThreadEnters());
}

// ---- byte joining ----

TEST(DbcsJoin, LeadBytesWaitForTheirTrailByte) {
    FontTableSetLeadByteTest([](uint8_t b) { return b >= 0x81 && b <= 0x9F ? 1 : 0; });  // as code page 932
    int pending = 0;
    uint8_t lead = 0;
    // A lead byte returns 0 and is held in the caller's two variables, so these must be carried
    // from call to call. The next byte fills the low half: 0x82 shifted up by eight bits, plus
    // 0xA0, is 0x82A0.
    EXPECT_EQ(DbcsJoinBytes(0x82, &pending, &lead), 0);
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(DbcsJoinBytes(0xA0, &pending, &lead), 0x82A0);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(DbcsJoinBytes(0x41, &pending, &lead), 0x41);
    // A lead byte as trail byte still ends the pair.
    EXPECT_EQ(DbcsJoinBytes(0x82, &pending, &lead), 0);
    EXPECT_EQ(DbcsJoinBytes(0x82, &pending, &lead), 0x8282);
    FontTableSetLeadByteTest(nullptr);  // a single-byte code page
    EXPECT_EQ(DbcsJoinBytes(0x82, &pending, &lead), 0x82);
    EXPECT_EQ(pending, 0);
}

// ---- the memory-error exit ----

TEST(FatalMemory, EndsTheProcessWithAFailureAfterItsMessage) {
    // The exit happens in a child process, so the handler installed there does not reach this one.
    // It prints to stderr because the expected message is matched against that stream.
    EXPECT_EXIT(
        {
            CgSetMessageHandler([](int id, const char*, const char* caption, int) {
                std::fprintf(stderr, "message %d %s\n", id, caption);
            });
            CgFatalMemoryError(1);
        },
        ::testing::ExitedWithCode(CG_FATAL_MEMORY_EXIT), "message 2781 Pagecore.dll");
    // Without the exit flag it only reports.
    std::vector<int> shown;
    // A lambda without captures reaches the local vector through this static pointer. The handler
    // is removed again before the vector goes out of scope.
    static std::vector<int>* s_shown = &shown;
    CgSetMessageHandler([](int id, const char*, const char*, int) { s_shown->push_back(id); });
    CgFatalMemoryError(0);
    CgSetMessageHandler(nullptr);
    EXPECT_EQ(shown, std::vector<int>{2781});
    int32_t v = 42;
    CgClearValue(&v);
    EXPECT_EQ(v, 0);
    CgClearValue(nullptr);
}

// ---- frame images ----

class FrameImages : public PageTest {};

TEST_F(FrameImages, MadeAtTheDisplaySizeAndFreedOnce) {
    Page pg;
    CgSettings().pageWidth = 64;
    CgSettings().pageHeight = 48;
    WrenImage* second = LayoutAllocFrameImages(pg.p);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pg.work->secondImage, second);
    auto* frame = static_cast<WrenImage*>(LayoutGetFrameImage(pg.p));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 64);
    EXPECT_EQ(frame->height, 48);
    EXPECT_EQ(LayoutAllocFrameImages(pg.p), second) << "images already made are kept";
    LayoutFreeFrameImages(pg.p);
    EXPECT_EQ(LayoutGetFrameImage(pg.p), nullptr);
    EXPECT_EQ(pg.work->secondImage, nullptr);
    LayoutFreeFrameImages(pg.p);  // twice and NULL: harmless
    LayoutFreeFrameImages(nullptr);
    // A frame image lent by the view is not the page's to free.
    WrenImage* lent = WrenImageCreate(8, 8, 1);
    // The page points to the lent image without owning it. Making and freeing the page's own
    // images leaves that pointer in place, so the test has to detach it before freeing the image.
    LayoutSetFrameImage(pg.p, lent);
    EXPECT_EQ(LayoutAllocFrameImages(pg.p), pg.work->secondImage);
    EXPECT_EQ(LayoutGetFrameImage(pg.p), lent);
    LayoutFreeFrameImages(pg.p);
    EXPECT_EQ(LayoutGetFrameImage(pg.p), lent);
    LayoutSetFrameImage(pg.p, nullptr);
    WrenImageFree(lent);
    ConfigSetDefaults(1);
}

// ---- Arabic shaping ----

TEST(ArabicForms, EveryCodeHasOneRowAndEveryFormFindsIt) {
    int codes = 0;
    for (int r = 0; r < ARABIC_ROWS; ++r) {
        const ArabicFormRowEntry& e = kArabicForms[r];
        // Each form must lead back to its own row, which also means that no code may appear in two
        // rows: the lookup could return only one of them.
        for (int c : {e.isolated, e.initial, e.medial, e.final}) EXPECT_EQ(ArabicFormRow(c), r) << std::hex << c;
    }
    for (int c = 0; c < 256; ++c) codes += ArabicFormRow(c) >= 0;
    EXPECT_GT(codes, 100);
    EXPECT_EQ(ArabicFormRow(0x41), -1);
    EXPECT_EQ(ArabicFormRow(0x8266), -1) << "a double-byte code has no row";
    EXPECT_EQ(ArabicJoinsNone(-1), 1);
    EXPECT_EQ(ArabicJoinsNone(34), 1);
    EXPECT_EQ(ArabicJoinsNone(2), 0);
    EXPECT_EQ(ArabicJoinsRightOnly(-1), 0);
    EXPECT_EQ(ArabicJoinsRightOnly(0), 1);
    EXPECT_EQ(ArabicJoinsRightOnly(2), 0);
}

TEST(ArabicForms, LettersTakeTheFormTheirNeighboursCallFor) {
    // Codes are stored left to right but joined from the right. In {0x6A, 0x27, 0x66} the 0x66
    // comes first and turns into 0x8E, 0x27 joins back to it as 0x81, and 0x6A is left without a
    // joining neighbour.
    struct Case {
        std::vector<uint16_t> stored, shaped;
    } cases[] = {
        {{0x66}, {0x66}},                                    // alone: isolated
        {{0x66, 0x6A}, {0x8D, 0x94}},                        // read first (stored right) initial, then final
        {{0x6A, 0x27, 0x66}, {0x6A, 0x81, 0x8E}},            // 0x27 joins only before: 0x6A stays isolated
        {{0x66, 0x20, 0x6A}, {0x66, 0x20, 0x6A}},            // a space breaks joining
        {{0x66, 0x66, 0x66}, {0x8D, 0x8F, 0x8E}},            // final, medial, initial
        {{0x66, 0x8266, 0x6A}, {0x66, 0x8266, 0x6A}},        // a double-byte code between letters stays
        {{0x41, 0x66}, {0x41, 0x66}},                        // no row: neither joins
    };
    for (Case& c : cases) {
        std::vector<uint16_t> s = c.stored;
        ArabicShapeCodes(s.data(), int(s.size()));
        EXPECT_EQ(s, c.shaped);
        // The second pass works on codes that are already shaped. It can do so because any form,
        // not just the isolated one, finds the row from which a form is chosen.
        ArabicShapeCodes(s.data(), int(s.size()));
        EXPECT_EQ(s, c.shaped) << "shaping shaped text changes nothing";
    }
    // The x bytes lie past the given length of 2. The first of them must turn into 0, so the
    // buffer needs room for one byte more than the text.
    char text[8] = {0x66, 0x6A, 'x', 'x'};
    int n = 2;
    EXPECT_EQ(ArabicShapeString(text, &n), 2);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(uint8_t(text[0]), 0x8D);
    EXPECT_EQ(uint8_t(text[1]), 0x94);
    EXPECT_EQ(text[2], 0);
}

// Two library fonts: "Arabic" (code 2, position 0, in the Arabic lists) and "Latin" (code 1).
const FontLibraryOps kArabicFonts = [] {
    FontLibraryOps o{};
    o.getVersion = [](int32_t, int32_t, int32_t, void*) { return 1; };
    o.getFontList = [](FontDescriptor* out) {
        if (out) {
            std::memset(out, 0, 2 * sizeof *out);
            std::strcpy(out[0].name, "Latin");
            out[0].code = 1;
            out[0].kind = 1;
            // Written second, yet at position 0 for the settings lists below: these name fonts by
            // position, not by code or by their order here.
            std::strcpy(out[1].name, "Arabic");
            out[1].code = 2;
            out[1].kind = 1;
        }
        return 2;
    };
    return o;
}();

class ArabicText : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        FontTableInstallHooks();
        // The library must be bound before FontTableBuild, which reads it. The one bound before is
        // kept for TearDown, and -1 ends each settings list.
        saved = FontLibraryBind(&kArabicFonts);
        CgSettingsState().rightToLeftFonts[0] = 0;
        CgSettingsState().rightToLeftFonts[1] = -1;
        CgSettingsState().arabicFonts[0] = 0;
        CgSettingsState().arabicFonts[1] = -1;
        ASSERT_EQ(FontTableBuild(nullptr), 0);
        ASSERT_EQ(FontIsArabic(p, 2), 1);
    }
    void TearDown() override {
        FontTableFree();
        FontLibraryBind(saved);
        ConfigSetDefaults(1);
        EditorTest::TearDown();
    }
    std::vector<uint16_t> codes() {
        std::vector<uint16_t> v;
        for (TX_CHAR* c = TENextTXChar(p, te, nullptr); c && c->txChar; c = TENextTXChar(p, te, c)) v.push_back(c->txChar);
        return v;
    }
    const FontLibraryOps* saved = nullptr;
};

TEST_F(ArabicText, AnArabicElementIsReshapedAroundTwoRenders) {
    te->txFont = 2;
    // 0x8266 cuts the joining, so the first 0x66 stays isolated. The rest is read from the right:
    // 0x6A initial 0x94, 0x66 medial 0x8F, 0x6A final 0x93.
    const uint16_t text[] = {0x66, 0x8266, 0x6A, 0x66, 0x6A};
    for (int i = 0; i < 5; ++i) LayoutInsertChar(p, i, text[i], 10, 0, 0);
    te->txIndex = 3;
    EXPECT_EQ(TextShapeArabic(p), 1);
    EXPECT_EQ(codes(), (std::vector<uint16_t>{0x66, 0x8266, 0x93, 0x8F, 0x94})) << "one value per character";
    EXPECT_EQ(te->txIndex, 3);
    ASSERT_EQ(renders().size(), 2u);
    EXPECT_EQ(renders()[0].mode, 3);
}

TEST_F(ArabicText, ARunInAnArabicFontMakesTheElementArabic) {
    line("ab");
    te->txFont = 1;
    EXPECT_EQ(TextShapeArabic(p), 0);
    EXPECT_TRUE(renders().empty()) << "text that is not Arabic is not rendered";
    run(0, 1)->txFont = 2;
    LayoutSetCharCode(p, 0, 0x66);
    LayoutSetCharCode(p, 1, 0x6A);
    EXPECT_EQ(TextShapeArabic(p), 1);
    EXPECT_EQ(codes(), (std::vector<uint16_t>{0x8D, 0x94}));
}

TEST_F(ArabicText, SettingCharsOverwritesNoMoreThanItIsGiven) {
    line("abcd");
    te->txIndex = 2;
    // The zero ends the input after two codes, so c and d stay. The longer narrow string below is
    // cut the other way, at the element's four characters.
    const uint16_t two[] = {'X', 'Y', 0};
    TextSetElementChars(p, nullptr, two);
    EXPECT_EQ(textOf(p, te), "XYcd");
    TextSetElementChars(p, "pqrstuvw", nullptr);
    EXPECT_EQ(textOf(p, te), "pqrs") << "no character is added";
    EXPECT_EQ(te->txIndex, 2);
    EXPECT_TRUE(te->txFlags & TX_DIRTY);
}

}  // namespace
