// The paint plug-in's exchange formats: the fifteen-entry table, the step each
// exchange runs by its flags, format and descriptor, and the record layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "paint_exchange_formats.h"

namespace {

using S = PaintExchangeStep;
// Outgoing is simply the absence of the receiver flag. kOut is written into the cases so that the
// direction can be read from each row.
constexpr uint32_t kOut = 0, kIn = EXCHANGE_STEP_RECEIVER;
constexpr uint32_t kCreate = EXCHANGE_STEP_CREATE, kTransfer = EXCHANGE_STEP_TRANSFER, kRelease = EXCHANGE_STEP_RELEASE;

}  // namespace

// Checks the six filled entries first, then dirties an unused one and clears the tail. The table
// is shared, so the clearing also leaves it in order for later tests.
TEST(PaintExchangeFormats, FifteenEntriesSixFilledAndTheTailClearedAgain) {
    struct Row {
        int entry;
        uint32_t format, importWord, exportWord;
        uintptr_t name;
    } filled[] = {
        {1, 1, 0x20000001u, 0, 7110},          {2, 1, 0, 0x0000000Bu, 7120},
        {4, 0x2FE00040u, 0x20000001u, 0, 7140}, {6, 0x2FE00008u, 0x20000005u, 0, 7170},
        {7, 0x2FE00001u, 0x20000001u, 0x0000000Bu, 7180}, {8, 0x2FE00020u, 0, 0x2000000Bu, 7190},
    };
    // Marks the entries that hold a format, so that the last loop can demand zeros from the
    // remaining nine: 0, 3, 5 and 9 to 14.
    bool seen[kPaintExchangeFormatCount] = {};
    for (const Row& r : filled) {
        const ExchangeFormatDescriptor& d = PaintExchangeFormatTable[r.entry];
        seen[r.entry] = true;
        EXPECT_EQ(d.format, r.format) << r.entry;
        EXPECT_EQ(d.medium, 2u) << r.entry;
        EXPECT_EQ(d.options, 1u) << r.entry;
        EXPECT_EQ(d.importWord, r.importWord) << r.entry;
        EXPECT_EQ(d.exportWord, r.exportWord) << r.entry;
        EXPECT_EQ(d.name, r.name) << r.entry;
        EXPECT_EQ(d.extension, nullptr) << r.entry;
    }
    const ExchangeFormatDescriptor zero{};
    // Entry 13 is made non-zero first, so the comparison below proves that the clearing did
    // something. The clearing must therefore run before that loop.
    PaintExchangeFormatTable[13].format = 99;  // whatever an earlier user left
    ClearPaintExchangeTail();
    for (int i = 0; i < kPaintExchangeFormatCount; ++i)
        if (!seen[i]) EXPECT_EQ(std::memcmp(&PaintExchangeFormatTable[i], &zero, sizeof zero), 0) << i;
}

// The plan is worked out from three numbers alone, so every case runs without a record or a
// medium. The second word matters for format 0: going out with create, 2 gives the composite while
// 1 gives no step and answers zero. For format 1 a second word of 7 still gives the composite.
TEST(PaintExchangeFormats, TheStepsByFlagsFormatAndSecondWord) {
    struct Case {
        uint32_t flags, format, secondWord;
        S image, stream;
        bool zero;
    } cases[] = {
        // Out, an image made.
        {kOut | kCreate, 0, 2, S::Composite, S::None, false},
        {kOut | kCreate, 0, 1, S::None, S::None, true},
        {kOut | kCreate, 1, 7, S::Composite, S::None, false},
        {kOut | kCreate, 0x2FE00001u, 2, S::SelectionImage, S::None, false},
        {kOut | kCreate, 0x2FE00020u, 2, S::SelectionContents, S::None, false},
        {kOut | kCreate, 0x2FE00040u, 2, S::CurrentLayer, S::None, false},
        {kOut | kCreate, 0x2FE00008u, 2, S::None, S::None, false},
        // Out, into a database; the release of an image answers 0.
        {kOut | kTransfer, 0x2FE00010u, 2, S::None, S::DocumentOut, false},
        {kOut | kCreate | kTransfer, 0x2FE00010u, 2, S::None, S::DocumentOut, false},
        {kOut | kTransfer, 1, 2, S::None, S::None, false},
        {kOut | kRelease, 1, 2, S::None, S::None, true},
        {kOut | kRelease, 0x2FE00040u, 2, S::None, S::None, false},
        // In: only the transfer step does anything.
        {kIn | kTransfer, 0, 2, S::None, S::Transformation, false},
        {kIn | kTransfer, 0, 0, S::None, S::None, true},
        {kIn | kTransfer, 0x2FE00008u, 2, S::None, S::Transformation, false},
        {kIn | kTransfer, 1, 2, S::None, S::LoadImage, false},
        {kIn | kTransfer, 4, 2, S::None, S::SecondaryMask, false},
        {kIn | kTransfer, 0x2FE00001u, 2, S::None, S::SelectionIn, false},
        {kIn | kTransfer, 0x2FE00010u, 2, S::None, S::DocumentIn, false},
        {kIn | kTransfer, 0x2FE00040u, 2, S::None, S::SizedToFit, false},
        {kIn | kTransfer, 0x2FE00080u, 2, S::None, S::ReceiveImage, false},
        {kIn | kTransfer, 0x2FE00100u, 2, S::None, S::GrabAsDocument, false},
        {kIn | kTransfer, 0x2FE00200u, 2, S::None, S::GrabSizedToFit, false},
        {kIn | kTransfer, 0x2FE00400u, 2, S::None, S::GrabAsTransformation, false},
        {kIn | kTransfer, 0x2FE00020u, 2, S::None, S::None, false},
        {kIn | kCreate, 1, 2, S::None, S::None, false},
        {kIn | kRelease, 0, 0, S::None, S::None, false},
    };
    // The three results are compared separately because they vary independently: a plan with no
    // step at all may or may not answer zero, as the two outgoing releases show. Flags and formats
    // are bit patterns, so a failure prints them in hex.
    for (const Case& c : cases) {
        const PaintExchangePlan p = PlanPaintExchange(c.flags, c.format, c.secondWord);
        EXPECT_EQ(p.image, c.image) << std::hex << c.flags << " " << c.format << " " << c.secondWord;
        EXPECT_EQ(p.stream, c.stream) << std::hex << c.flags << " " << c.format << " " << c.secondWord;
        EXPECT_EQ(p.answersZero, c.zero) << std::hex << c.flags << " " << c.format << " " << c.secondWord;
    }
}

// Either layout into either: the data pointer, descriptor and words travel, and
// each record keeps its own layout.
TEST(PaintExchangeFormats, RecordsAreNormalisedBetweenTheTwoLayouts) {
    // The destination comes first in the call. It is given its current tag beforehand and must
    // still read as current afterwards, although its source has the old layout.
    int data = 0;
    ComponentExchangeRecordOld old{};
    old.data = &data;
    // Entry 7 is the one with format 0x2FE00001, the value looked for after the conversions.
    old.format = PaintExchangeFormatTable[7];
    old.size = 0x300040;
    old.extra = 5;
    ComponentExchangeRecord current{};
    current.tag = EXCHANGE_TAG_CURRENT;
    NormaliseExchangeRecord(&current, &old);
    EXPECT_TRUE(ExchangeRecordIsCurrent(&current));
    EXPECT_EQ(current.data, &data);
    EXPECT_EQ(current.format.format, 0x2FE00001u);
    EXPECT_EQ(current.size, 0x300040u);
    EXPECT_EQ(current.extra, 5u);

    // Now the other way. The old record still holds the format and size from before, so the data
    // pointer is changed to &made to show that this call really wrote to it.
    int made = 0;
    current.data = &made;
    NormaliseExchangeRecord(&old, &current);
    EXPECT_FALSE(ExchangeRecordIsCurrent(&old));
    EXPECT_EQ(old.data, &made);
    EXPECT_EQ(old.format.format, 0x2FE00001u);
    EXPECT_EQ(old.size, 0x300040u);

    ComponentExchangeRecord copy{};
    copy.tag = EXCHANGE_TAG_CURRENT;
    // With equal layouts the whole record travels, including this reserved word. The 9 makes the
    // byte comparison cover a field left at zero until now.
    current.reserved = 9;
    NormaliseExchangeRecord(&copy, &current);
    EXPECT_EQ(std::memcmp(&copy, &current, sizeof copy), 0) << "the same layout is copied";
}
