// Capability matching, negotiation, record layouts and the exchange dispatch.
#include "exchange.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- capability words ------------------------------------------------------

TEST(CapabilityMatch, KeepsFirstOfEqualDistancesAndKeepsHighHalves) {
    // Distance is the sum of the squared digit positions. Import 1 (i 0) with export 7 (j 1) gives
    // 0 + 1, and import 5 (i 1) with export 3 (j 0) gives 1 + 0. The first found stays, and both
    // words keep their 0x2000 half.
    uint32_t a = 0, b = 0;
    EXPECT_EQ(CapabilityMatch(0x20003751u, 0x20000173u, &a, &b), 1);
    EXPECT_EQ(a, 0x20000001u);
    EXPECT_EQ(b, 0x20000007u);
}

// Two digits pair when both have bit 0 and their low three bits differ by exactly 6 under xor: 1 ^
// 6 = 7 and 3 ^ 6 = 5. The rows check the pairing, the distance and the digits chosen.
TEST(CapabilityMatch, Table) {
    struct Case {
        uint32_t a, b;
        int dist;
        uint32_t a2, b2;
    } cases[] = {
        {0x0001, 0x0001, CAPABILITY_NO_MATCH, 0xAA, 0xBB},  // 1 pairs only with 7
        {0x0001, 0x0007, 0, 0x0001, 0x0007},
        {0x0007, 0x0001, 0, 0x0007, 0x0001},                 // symmetric
        {0x0006, 0x0000, CAPABILITY_NO_MATCH, 0xAA, 0xBB},   // nibble without bit 0 never takes part
        {0x7000, 0x0001, 9, 0x0007, 0x0001},                 // i 3, j 0
        {0x000D, 0x0003, 0, 0x000D, 0x0003},                 // bit 3 is not compared: 0xD & 7 = 5, 3 ^ 6 = 5
        {0x0530, 0x3000, 4 + 9, 0x0005, 0x0003},             // 5 (i 2) with 3 (j 3); 3 pairs with 5 only
    };
    for (const auto& c : cases) {
        // Marker values: without a match both must come back untouched.
        uint32_t a2 = 0xAA, b2 = 0xBB;
        EXPECT_EQ(CapabilityMatch(c.a, c.b, &a2, &b2), c.dist) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(a2, c.a2) << std::hex << c.a;
        EXPECT_EQ(b2, c.b2) << std::hex << c.b;
    }
}

// ---- negotiation -----------------------------------------------------------

ComponentInstance owner(ExchangeFormatDescriptor* list, uint32_t n) {
    // The instance only points at the list, so a test can change an entry between two
    // negotiations.
    ComponentInstance ci{};
    ci.formats = list;
    ci.formatCount = n;
    return ci;
}

// A nonzero import word in the request makes the first owner the receiver. Its import words are
// then compared with the second owner's export words.
TEST(FormatNegotiate, FileEndpointMatchesComponentMemoryBlocksThroughItsMemoryEntry) {
    // Only the file list's 0x10 entry shares this medium. Both words there end in 71, so 1 pairs
    // with 7 at distance 1.
    ExchangeFormatDescriptor comp[] = {{2, 0x10, 0, 0, 0x20000071u, 0, nullptr, nullptr}};
    ComponentInstance file = owner(ExchangeFileFormats, EXCHANGE_FILE_FORMATS);
    ComponentInstance c = owner(comp, 1);
    ExchangeFormatDescriptor r{2, 0, 0, 1, 0, 0, nullptr, nullptr};  // the file endpoint receives
    ASSERT_EQ(FormatNegotiate(&r, &file, &c), 1);
    EXPECT_EQ(r.medium, 0x10u);
    EXPECT_EQ(r.importWord, 0x20000001u);
    EXPECT_EQ(r.exportWord, 0x20000007u);

    // A component offering a storage meets the combined 0x508 entry instead.
    comp[0].medium = 0x100;
    comp[0].exportWord = 0x200005BFu;
    // The request is also the result, so it is filled anew before each negotiation.
    r = {2, 0, 0, 1, 0, 0, nullptr, nullptr};
    ASSERT_EQ(FormatNegotiate(&r, &file, &c), 1);
    EXPECT_EQ(r.medium, 0x100u);
}

// Both entries of the first owner pair 1 with 7 at distance 0. The 0x10 entry comes first in the
// list, yet 0x02 wins, so the medium bit decides and not the order.
TEST(FormatNegotiate, TiesGoToTheLowerMediumBit) {
    ExchangeFormatDescriptor first[] = {{1, 0x10, 0, 0x1, 0, 0, nullptr, nullptr},
                                        {1, 0x02, 0, 0x1, 0, 0, nullptr, nullptr}};
    ExchangeFormatDescriptor second[] = {{1, 0x12, 0, 0, 0x7, 0, nullptr, nullptr}};
    ComponentInstance f = owner(first, 2), s = owner(second, 1);
    ExchangeFormatDescriptor r{1, 0, 0, 1, 0, 0, nullptr, nullptr};
    ASSERT_EQ(FormatNegotiate(&r, &f, &s), 1);
    EXPECT_EQ(r.medium, 0x02u);
    // A smaller distance beats a lower medium bit.
    first[1].importWord = 0x10;  // nibble 1 (i = 1): distance 1
    r = {1, 0, 0, 1, 0, 0, nullptr, nullptr};
    ASSERT_EQ(FormatNegotiate(&r, &f, &s), 1);
    EXPECT_EQ(r.medium, 0x10u);
}

TEST(FormatNegotiate, FormatsUnavailableWordsAndOwnersWithoutList) {
    ExchangeFormatDescriptor anyFmt[] = {{0, 0x02, 0, 0, 0x7, 0, nullptr, nullptr}};
    ComponentInstance any = owner(anyFmt, 1);
    // With no list, the request's own format, medium and words take the place of an entry: 0x06
    // against 0x02 leaves 0x02.
    ComponentInstance none{};  // no list: the request stands for itself
    ExchangeFormatDescriptor r{5, 0x06, 0, 0x20000001u, 0, 0, nullptr, nullptr};
    ASSERT_EQ(FormatNegotiate(&r, &none, &any), 1);  // format 0 in a list takes any format
    EXPECT_EQ(r.medium, 0x02u);

    ExchangeFormatDescriptor other[] = {{4, 0x02, 0, 0, 0x7, 0, nullptr, nullptr}};
    ComponentInstance o = owner(other, 1);
    r = {5, 0x06, 0, 0x1, 0, 0, nullptr, nullptr};
    EXPECT_EQ(FormatNegotiate(&r, &none, &o), 0);  // two different nonzero formats
    EXPECT_EQ(r.medium, 0x06u);                    // nothing written

    // Digit 7 would still pair with 1; the 0x40000000 bit alone rules the word out. The next
    // request has the same bit on its own side.
    anyFmt[0].exportWord = 0x40000007u;  // unavailable
    r = {5, 0x06, 0, 0x1, 0, 0, nullptr, nullptr};
    EXPECT_EQ(FormatNegotiate(&r, &none, &any), 0);
    anyFmt[0].exportWord = 0x7;
    r = {5, 0x06, 0, 0x40000001u, 0, 0, nullptr, nullptr};
    EXPECT_EQ(FormatNegotiate(&r, &none, &any), 0);
    r = {5, 0x08, 0, 0x1, 0, 0, nullptr, nullptr};  // no common medium
    EXPECT_EQ(FormatNegotiate(&r, &none, &any), 0);
    // Export request: the first owner gives, its export word against the other's import word.
    ExchangeFormatDescriptor recv[] = {{0, 0x02, 0, 0x1, 0, 0, nullptr, nullptr}};
    ComponentInstance rv = owner(recv, 1);
    // A zero import word with an export word set turns the direction round. Each word keeps its
    // own high half, so only the export word still has 0x20000000.
    r = {1, 0x02, 0, 0, 0x20000007u, 0, nullptr, nullptr};
    ASSERT_EQ(FormatNegotiate(&r, &none, &rv), 1);
    EXPECT_EQ(r.exportWord, 0x20000007u);
    EXPECT_EQ(r.importWord, 0x1u);
}

// ---- record layouts --------------------------------------------------------

TEST(ExchangeRecord, OldLayoutConvertsBothWays) {
    // The layout is recognised from the record itself. Reading accepts either layout and gives the
    // current one; writing follows the layout of the destination, so an old record stays old.
    ComponentExchangeRecordOld old{};
    int payload = 0;
    old.data = &payload;
    old.format = {3, 0x10, 1, 2, 3, 4, "ext", nullptr};
    old.size = 77;
    old.extra = 88;
    // Any recognisable address will do, as only the pointer is compared.
    old.spec = &old;
    ASSERT_FALSE(ExchangeRecordIsCurrent(&old));
    ComponentExchangeRecord cur;
    ExchangeRecordRead(&old, &cur);
    EXPECT_TRUE(ExchangeRecordIsCurrent(&cur));
    EXPECT_EQ(cur.tag, EXCHANGE_TAG_CONVERTED);
    EXPECT_EQ(cur.data, &payload);
    EXPECT_EQ(cur.format.format, 3u);
    EXPECT_STREQ(cur.format.extension, "ext");
    EXPECT_EQ(cur.size, 77u);
    EXPECT_EQ(cur.extra, 88u);
    EXPECT_EQ(cur.spec, &old);
    EXPECT_EQ(cur.reserved, 0u);

    cur.size = 99;
    ExchangeRecordWrite(&old, &cur);
    EXPECT_FALSE(ExchangeRecordIsCurrent(&old));
    EXPECT_EQ(old.format.format, 3u);
    EXPECT_EQ(old.size, 99u);

    ComponentExchangeRecord other;
    ExchangeRecordInit(&other, nullptr);
    EXPECT_EQ(other.tag, EXCHANGE_TAG_CURRENT);
    ExchangeRecordWrite(&other, &cur);  // current to current: everything
    // The tag is compared too, so the destination now carries the converted mark in place of the
    // one from Init.
    EXPECT_EQ(std::memcmp(&other, &cur, sizeof cur), 0);
}

// ---- dispatch --------------------------------------------------------------

struct Step {
    char who;
    uint32_t flags;
    bool withCaller;  // sent with the caller's record (else the working copy)
};

struct Party {
    // Must stay the first member: partyNotify turns the instance pointer it receives back into a
    // Party.
    ComponentInstance ci{};
    ExchangeFormatDescriptor list[1]{};
    char name = '?';
    // The create step still answers 1 but leaves the data null.
    bool failCreate = false;
    uint32_t failFlags = 0;     // answer 0 to exactly these flags
    uintptr_t statesSize = 0;   // size stated when asked for it (flags 3)
    // Its address serves as the created object, which shows who made it.
    char buffer[16] = {};
    // True from creating the buffer until either party releases it.
    bool holding = false;
};

std::vector<Step> g_steps;
// The record handed to the dispatch, to tell it from a working copy.
void* g_caller = nullptr;
Party* g_parties[2];

// Plays either party: logs the step, reads the record in whichever layout it has, creates or
// releases as the flags ask, and writes it back in the same layout.
intptr_t partyNotify(ComponentInstance* self, ComponentInstance*, uint32_t code, uint32_t flags, void* data) {
    Party* p = reinterpret_cast<Party*>(self);
    EXPECT_EQ(code, static_cast<uint32_t>(CN_EXCHANGE));
    g_steps.push_back({p->name, flags, data == g_caller});
    ComponentExchangeRecord r;
    ExchangeRecordRead(data, &r);
    // Only the exact value 3 is the size question; later steps leave the size alone.
    if (flags == 3) r.size = p->statesSize;
    if ((flags & EXCHANGE_STEP_CREATE) && !r.data && !p->failCreate) {
        r.data = p->buffer;
        p->holding = true;
    }
    if (flags & EXCHANGE_STEP_RELEASE) {
        // The releasing party need not be the creator, so both buffers are checked.
        for (Party* q : g_parties)
            if (r.data == q->buffer) {
                r.data = nullptr;
                q->holding = false;
            }
    }
    ExchangeRecordWrite(data, &r);
    // Only the answer fails. The work above is already done and written back, so a failing step
    // can still have released the data.
    return flags == p->failFlags ? 0 : 1;
}

// Two logging parties, R receiving and G giving, around one dispatch. Tests with several cases
// call SetUp again to clear the log and the parties.
struct DispatchFixture : ::testing::Test {
    Party R, G;
    ComponentInstance H{};
    void SetUp() override {
        g_steps.clear();
        R = Party{};
        G = Party{};
        g_parties[0] = &R;
        g_parties[1] = &G;
        for (Party* p : {&R, &G}) {
            // Set after the reset above, which clears these pointers; formats must point at this
            // very party's list.
            p->ci.notify = partyNotify;
            p->ci.formats = p->list;
            p->ci.formatCount = 1;
        }
        R.name = 'R';
        G.name = 'G';
    }
    // Gives R only an import word and G only an export word, with equal format and medium, so the
    // words alone decide the match.
    void words(uint32_t a, uint32_t b) {
        R.list[0] = {1, 0x10, 0, a, 0, 0, nullptr, nullptr};
        G.list[0] = {1, 0x10, 0, 0, b, 0, nullptr, nullptr};
    }
    intptr_t run(void* record, ComponentInstance* r, ComponentInstance* g) {
        // Must be set before the dispatch, since partyNotify compares against it on each call.
        g_caller = record;
        return ExchangeDispatch(r, g, &H, record);
    }
    intptr_t run(ComponentExchangeRecord& rec) { return run(&rec, &R.ci, &G.ci); }
    // Format 1 with import word 1 and no medium; the negotiation fills in the medium from the
    // lists.
    static ComponentExchangeRecord importRecord() {
        ComponentExchangeRecord rec;
        ExchangeFormatDescriptor d{1, 0, 0, 1, 0, 0, nullptr, nullptr};
        ExchangeRecordInit(&rec, &d);
        return rec;
    }
    // One item per call: the party, its flags in decimal, and "w" when it got the working copy.
    // "G14 R43 G48 " is three calls, all with the caller's record.
    std::string steps() const {
        std::string s;
        for (const auto& st : g_steps)
            s += std::string(1, st.who) + std::to_string(st.flags) + (st.withCaller ? "" : "w") + " ";
        return s;
    }
};

// The flags add up: 1 for the receiver, 2 for a party's first step, 4 create, 8 transfer, 16
// release, 32 end. G14 is 2 + 4 + 8, R43 is 1 + 2 + 8 + 32 and G48 is 16 + 32. With export digit F
// the 8 leaves G's create step, giving G6 and later G56.
TEST_F(DispatchFixture, StepFlagsByNibbleBits) {
    struct Case {
        const char* what;
        uint32_t a, b;
        const char* steps;
    } cases[] = {
        {"giver creates and releases", 0x1, 0x7, "G14 R43 G48 "},
        {"receiver creates and releases", 0x7, 0x1, "G2 R7 G40 R57 "},
        {"giver creates, receiver releases", 0x5, 0x3, "G46 R59 "},
        {"giver's transfer in its own step", 0x1, 0xF, "G6 R43 G56 "},
        {"receiver's transfer in its own step", 0x9, 0x7, "G14 R35 G48 "},
        {"size first: receiver states it", 0x1, 0x20000007, "R3 G14 R41 G48 "},
    };
    for (const auto& c : cases) {
        SetUp();
        words(c.a, c.b);
        // Needed by the size-first case: with size 0 the exchange would end after R3.
        R.statesSize = 5;
        auto rec = importRecord();
        EXPECT_EQ(run(rec), 1) << c.what;
        EXPECT_EQ(steps(), c.steps) << c.what;
        EXPECT_FALSE(R.holding || G.holding) << c.what << ": a created object was not released";
    }
}

TEST_F(DispatchFixture, SizeFirstWithoutAnswerOrReceiver) {
    // The 0x20000000 bit in the giver's word asks for the size first. R leaves it 0, so G is never
    // called, and the dispatch still returns 1.
    words(0x1, 0x20000007);
    auto rec = importRecord();
    EXPECT_EQ(run(rec), 1);
    EXPECT_EQ(steps(), "R3 R32w ");  // no size: end for the receiver only

    SetUp();
    words(0x1, 0x20000007);
    rec = importRecord();
    // Without a receiver there is no list to supply a medium, so the request must name one itself.
    rec.format.medium = 0x10;  // the request stands for the missing receiver
    EXPECT_EQ(run(&rec, nullptr, &G.ci), 1);
    EXPECT_EQ(steps(), "");
}

// A failure makes the result 0, but a party already called still gets its closing step, now with
// the working copy.
TEST_F(DispatchFixture, FailuresStillReachReleaseAndEnd) {
    words(0x1, 0x7);
    // G answers 1 but leaves no data. R is skipped, and G gets only the end flag, 32, as there is
    // nothing to release.
    G.failCreate = true;
    auto rec = importRecord();
    EXPECT_EQ(run(rec), 0);
    EXPECT_EQ(steps(), "G14 G32w ");

    SetUp();
    words(0x1, 0x7);
    // G created the data, so it still gets 48, release and end.
    R.failFlags = 43;  // the receiver's transfer fails
    rec = importRecord();
    EXPECT_EQ(run(rec), 0);
    EXPECT_EQ(steps(), "G14 R43 G48w ");

    SetUp();
    words(0x7, 0x1);
    // 57 is 1 + 8 + 16 + 32: transfer, release and end in one call. The release is done before the
    // 0 is answered, so no further step follows.
    R.failFlags = 57;  // the receiver's transfer fails after it created the data
    rec = importRecord();
    EXPECT_EQ(run(rec), 0);
    EXPECT_EQ(steps(), "G2 R7 G40 R57 ");
    EXPECT_FALSE(R.holding);
}

// A direct request skips the negotiation and makes a single call: the receiver gets 43 if there is
// one, else the giver gets 42, the same without the receiver's 1. With neither party it returns 1
// and calls nobody.
TEST_F(DispatchFixture, DirectRequestsAndNoMatch) {
    words(0x1, 0x7);
    auto rec = importRecord();
    rec.format.options = EXCHANGE_OPTION_DIRECT;
    EXPECT_EQ(run(rec), 1);
    EXPECT_EQ(steps(), "R43 ");
    g_steps.clear();
    EXPECT_EQ(run(&rec, nullptr, &G.ci), 1);
    EXPECT_EQ(steps(), "G42 ");
    g_steps.clear();
    EXPECT_EQ(run(&rec, nullptr, nullptr), 1);
    EXPECT_EQ(steps(), "");

    words(0x1, 0x1);  // nothing pairs: no party is called
    rec = importRecord();
    EXPECT_EQ(run(rec), 0);
    EXPECT_EQ(steps(), "");
}

// No "w" in the steps shows that the parties were handed the old record itself. The negotiated
// medium and export word come back in it too.
TEST_F(DispatchFixture, OldLayoutRecordComesBackInOldLayout) {
    words(0x1, 0x7);
    ComponentExchangeRecordOld old{};
    old.format = {1, 0, 0, 1, 0, 0, nullptr, nullptr};
    EXPECT_EQ(run(&old, &R.ci, &G.ci), 1);
    EXPECT_EQ(steps(), "G14 R43 G48 ");
    EXPECT_FALSE(ExchangeRecordIsCurrent(&old));
    EXPECT_EQ(old.format.format, 1u);
    EXPECT_EQ(old.format.medium, 0x10u);
    EXPECT_EQ(old.format.exportWord, 0x7u);
    EXPECT_EQ(old.data, nullptr);  // released by the giver
}

// The missing function counts as a failed first step, so R is not called either.
TEST_F(DispatchFixture, PartyWithoutNotifyAnswersZero) {
    words(0x1, 0x7);
    G.ci.notify = nullptr;
    auto rec = importRecord();
    EXPECT_EQ(run(rec), 0);
    EXPECT_EQ(steps(), "");
}

// ---- built-in lists ----------------------------------------------------------

TEST(FormatLists, EndpointAndHostLists) {
    EXPECT_EQ(ExchangeImageFormats[0].importWord, 0x20003751u);
    EXPECT_EQ(ExchangeImageFormats[2].medium, 0x10u);
    EXPECT_EQ(ExchangeFileFormats[1].medium, 0x508u);
    EXPECT_STREQ(reinterpret_cast<const char*>(ExchangeFileFormats[0].name), "Text");
    EXPECT_STREQ(ExchangeFileFormats[0].extension, "txt");
    EXPECT_EQ(ExchangeNullFormats[0].importWord | ExchangeNullFormats[1].exportWord, 0u);
    ExchangeFormatDescriptor zero{};
    EXPECT_EQ(std::memcmp(&ExchangeHostFormats[0], &zero, sizeof zero), 0);
    for (int i = 1; i < EXCHANGE_HOST_FORMATS; ++i) {
        EXPECT_EQ(ExchangeHostFormats[i].format, static_cast<uint32_t>(i));
        // Name ids run in step with the formats: format 1 has id 7 and format 5 has id 11.
        EXPECT_EQ(ExchangeHostFormats[i].name, static_cast<uintptr_t>(6 + i));
    }
    // The null endpoint's entries never match anything.
    ComponentInstance nul = owner(ExchangeNullFormats, EXCHANGE_NULL_FORMATS);
    ComponentInstance img = owner(ExchangeImageFormats, EXCHANGE_IMAGE_FORMATS);
    ExchangeFormatDescriptor r{1, 0, 0, 1, 0, 0, nullptr, nullptr};
    EXPECT_EQ(FormatNegotiate(&r, &nul, &img), 0);
}

}  // namespace
