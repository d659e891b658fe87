// Exchange records, capability matching, format negotiation and dispatch.
#include "exchange.h"

#include <cstring>

// Moves one piece of data between a receiving and a giving component by sending them exchange
// steps in a set order. Records come in two layouts, told apart by the word after the data
// pointer, and the dispatch works on a current-layout copy. It first settles a medium and one
// capability nibble per side; those nibbles then decide who creates, transfers and releases the
// data. After a step sent with the caller's record the copy is read again, since the component may
// have changed it.
static_assert(offsetof(ComponentExchangeRecord, tag) == sizeof(void*), "tag follows the data");
static_assert(offsetof(ComponentExchangeRecordOld, format) == sizeof(void*), "format follows the data");
static_assert(offsetof(ExchangeFormatDescriptor, format) == 0, "format word first");

extern "C" int ExchangeRecordIsCurrent(const void* record) {
    uint32_t word;
    std::memcpy(&word, static_cast<const char*>(record) + sizeof(void*), sizeof word);
    // In an old record this word is the format number, so a format of 1 has a zero high half;
    // 0xFFFF0038 and 0xFFFF0034 both count as current.
    return (word & EXCHANGE_TAG_MASK) == EXCHANGE_TAG_MASK;
}

extern "C" void ExchangeRecordRead(const void* record, ComponentExchangeRecord* out) {
    if (ExchangeRecordIsCurrent(record)) {
        std::memcpy(out, record, sizeof *out);
        return;
    }
    ComponentExchangeRecordOld old;
    std::memcpy(&old, record, sizeof old);
    // The old layout has no pad or reserved word, so these stay zero.
    std::memset(out, 0, sizeof *out);
    out->data = old.data;
    out->tag = EXCHANGE_TAG_CONVERTED;
    out->format = old.format;
    out->size = old.size;
    out->extra = old.extra;
    out->spec = old.spec;
}

// The layout is probed in the destination, which must therefore already hold a valid record.
extern "C" void ExchangeRecordWrite(void* record, const ComponentExchangeRecord* in) {
    if (ExchangeRecordIsCurrent(record)) {
        std::memcpy(record, in, sizeof *in);
        return;
    }
    ComponentExchangeRecordOld old;
    old.data = in->data;
    old.format = in->format;
    old.size = in->size;
    old.extra = in->extra;
    old.spec = in->spec;
    std::memcpy(record, &old, sizeof old);
}

extern "C" void ExchangeRecordInit(ComponentExchangeRecord* out, const ExchangeFormatDescriptor* format) {
    std::memset(out, 0, sizeof *out);
    out->tag = EXCHANGE_TAG_CURRENT;
    if (format) out->format = *format;
}

namespace {

inline uint32_t nibble(uint32_t w, int i) { return (w >> (4 * i)) & 0xFu; }

// An import nibble d pairs with an export nibble f when (f & 7) ^ 6 == d & 7;
// the rule is symmetric, so either side may come first.
inline bool pairs(uint32_t d, uint32_t f) { return ((f & 7u) ^ 6u) == (d & 7u); }

// At least one of the four low nibbles needs its bit 0 set; a zero word fails.
inline bool usable(uint32_t word) { return (word & 0x1111u) != 0 && !(word & CAPABILITY_UNAVAILABLE); }

}  // namespace

// Nibble 0 is the most preferred, and on equal distance the lower position in a wins. The matched
// nibble moves to the bottom and the high half stays: a = 0x0003 with b = 0x0050 pairs at
// positions 0 and 1, giving 3, 5 and distance 1.
extern "C" int CapabilityMatch(uint32_t a, uint32_t b, uint32_t* aOut, uint32_t* bOut) {
    int best = CAPABILITY_NO_MATCH;
    int bi = -1, bj = -1;
    for (int i = 0; i < 4 && best != 0; ++i) {
        uint32_t d = nibble(a, i);
        if (!(d & 1u)) continue;
        for (int j = 0; j < 4; ++j) {
            if (!pairs(d, nibble(b, j))) continue;
            int dist = i * i + j * j;
            if (dist < best) {
                best = dist;
                bi = i;
                bj = j;
                if (dist == 0) break;
            }
        }
    }
    if (bi < 0) return CAPABILITY_NO_MATCH;
    if (aOut) *aOut = (a & 0xFFFF0000u) | nibble(a, bi);
    if (bOut) *bOut = (b & 0xFFFF0000u) | nibble(b, bj);
    return best;
}

extern "C" int FormatNegotiate(ExchangeFormatDescriptor* request, const ComponentInstance* first,
                               const ComponentInstance* second) {
    if (!request) return 0;
    const bool importing = request->importWord != 0;
    // A copy serves as the list of an owner that has none; the request itself changes only on a
    // match.
    const ExchangeFormatDescriptor R = *request;
    const ExchangeFormatDescriptor* firstList = &R;
    uint32_t firstCount = 1;
    if (first && first->formatCount && first->formats) {
        firstList = first->formats;
        firstCount = first->formatCount;
    }
    const ExchangeFormatDescriptor* secondList = &R;
    uint32_t secondCount = 1;
    if (second && second->formatCount && second->formats) {
        secondList = second->formats;
        secondCount = second->formatCount;
    }

    int bestDist = CAPABILITY_NO_MATCH;
    uint32_t bestMedium = 0, bestImport = 0, bestExport = 0;
    for (uint32_t p = 0; p < firstCount; ++p) {
        const ExchangeFormatDescriptor& P = firstList[p];
        // A list entry of format 0 takes any format.
        if (P.format != R.format && P.format != 0) continue;
        if (P.medium == 0) continue;
        if (!usable(importing ? P.importWord : P.exportWord)) continue;
        for (uint32_t q = 0; q < secondCount; ++q) {
            const ExchangeFormatDescriptor& Q = secondList[q];
            uint32_t common = Q.medium & P.medium;
            if (Q.format && P.format && Q.format != P.format) continue;
            if (!common) continue;
            if (!usable(importing ? Q.exportWord : Q.importWord)) continue;
            // Isolates the lowest common medium bit: 0x8012 gives 0x2.
            uint32_t g = common & (~common + 1u);
            uint32_t imp = 0, exp = 0;
            int dist = importing ? CapabilityMatch(P.importWord, Q.exportWord, &imp, &exp)
                                 : CapabilityMatch(P.exportWord, Q.importWord, &exp, &imp);
            if (dist >= CAPABILITY_NO_MATCH || !imp || !exp) continue;
            // Capability distance decides first; the lower medium bit only breaks ties.
            if (dist < bestDist || (dist == bestDist && g < bestMedium)) {
                bestDist = dist;
                bestMedium = g;
                bestImport = imp;
                bestExport = exp;
                if (dist == 0 && g == 1) goto done;
            }
        }
    }
done:
    if (bestDist >= CAPABILITY_NO_MATCH) return 0;
    request->medium = bestMedium;
    request->importWord = bestImport;
    request->exportWord = bestExport;
    return 1;
}

namespace {

// One dispatch: the caller's record X and the working copy W.
struct Dispatch {
    ComponentInstance* R;
    ComponentInstance* G;
    ComponentInstance* H;
    void* X;
    ComponentExchangeRecord W;

    void refresh() {
        ExchangeRecordRead(X, &W);
        // A converted old record would otherwise keep the converted mark in the copy that sendW
        // hands out.
        W.tag = EXCHANGE_TAG_CURRENT;
    }
    intptr_t sendX(ComponentInstance* to, uint32_t flags) {
        intptr_t r = ComponentSend(to, H, CN_EXCHANGE, flags, X);
        refresh();
        return r;
    }
    // The component gets the copy, so its changes do not go into the caller's record, and nothing
    // is read back.
    intptr_t sendW(ComponentInstance* to, uint32_t flags) {
        return ComponentSend(to, H, CN_EXCHANGE, flags, &W);
    }
};

}  // namespace

extern "C" intptr_t ExchangeDispatch(ComponentInstance* R, ComponentInstance* G, ComponentInstance* H,
                                     void* X) {
    if (!X) return 0;
    Dispatch d{R, G, H, X, {}};
    d.refresh();

    // Direct request: one party only, no negotiation.
    if (d.W.format.options & EXCHANGE_OPTION_DIRECT) {
        // 43 is receiver, prepare, transfer and end in one step; 42 is the same without the
        // receiver bit. With a receiver present the giver is not called.
        if (R) return ComponentSend(R, H, CN_EXCHANGE, 43, X);
        if (G) return ComponentSend(G, H, CN_EXCHANGE, 42, X);
        return 1;
    }

    {
        ComponentInstance* firstOwner = d.W.format.importWord ? R : G;
        ComponentInstance* secondOwner = d.W.format.importWord ? G : R;
        if (!FormatNegotiate(&d.W.format, firstOwner, secondOwner)) return 0;
    }
    // Must precede the first sendX: the components see this record, and refresh would otherwise
    // bring back the unnegotiated words.
    ExchangeRecordWrite(X, &d.W);
    // Kept in locals so that a component rewriting the record cannot change the roles midway.
    const uint32_t a = d.W.format.importWord;
    const uint32_t b = d.W.format.exportWord;
    intptr_t outcome = 1;

    bool rPrepared = false, gStepped = false;
    uint32_t rLast = 0, rAll = 0, gLast = 0, gFirst = 0;

    // Giver's first step.
    if (G) {
        uint32_t f;
        if (d.W.data) {
            // Bit 3 of the giver's word puts its transfer off to a later step; without bit 2 it
            // has nothing to release and ends at once.
            f = (b & 8) ? 2 : 10;
            if (!(b & 4)) f |= 0x20;
        } else if (b & 2) {
            if (d.W.size == 0 && (b & CAPABILITY_SIZE_FIRST) && !(a & CAPABILITY_SIZE_FIRST)) {
                if (!R) return outcome;
                d.sendX(R, 3);  // the receiver states the size
                rPrepared = true;
                rLast = rAll = 3;
                if (d.W.size == 0) goto release;
            }
            f = (b & 8) ? 6 : 14;
            if (!(b & 4)) f |= 0x20;
        } else {
            f = 2;
        }
        outcome = d.sendX(G, f);
        gStepped = true;
        gFirst = gLast = f;
        // Creation failed, so there is nothing to release.
        if ((f & 4) && !d.W.data) {
            outcome = 0;
            goto end;
        }
        if ((f & 8) && outcome == 0) goto release;
    }

    // Receiver's first step.
    if (R) {
        uint32_t base = rPrepared ? 0 : 2;
        uint32_t f;
        if (d.W.data) {
            f = (a & 8) ? base : (rPrepared ? 8 : 10);
            f += (a & 4) ? 0x30 : 0x20;
        } else if (a & 2) {
            f = rPrepared ? 4 : 6;
        } else {
            // No data and nobody left to create it, as when the giver should but there is none.
            goto end;
        }
        f |= 1;
        outcome = d.sendX(R, f);
        rLast = f;
        rAll |= f;
        if (outcome == 0) goto release;
    }

    // Giver's transfer.
    if (G && gStepped && !(gFirst & 8)) {
        if (!d.W.data) goto end;
        uint32_t f = (b & 4) ? 56 : 40;
        outcome = d.sendX(G, f);
        gLast = f;
        if (outcome == 0) goto release;
    }

    // Receiver's transfer.
    if (R && !(rAll & 0x20)) {
        // Reached when the receiver's first step did not end it. With a = 7 and b = 1 and no data
        // yet, the steps are 2 to the giver, 7 to the receiver, 40 to the giver and 57 here.
        uint32_t f = (a & 4) ? 48 : 32;
        if (!(a & 8)) f += 8;
        f |= 1;
        outcome = d.sendX(R, f);
        rLast = f;
        rAll |= f;
        if ((f & 8) && outcome == 0) goto release;
    }

    // Giver's end step.
    if (G && gStepped && !(gLast & 0x20)) {
        // A giver that releases waits for the receiver: a = 1 and b = 7 without data gives 14,
        // then 43 to the receiver, then 48 here.
        uint32_t f = (b & 4) ? 48 : 32;
        d.sendX(G, f);
        gLast = f;
    }

release:
    // Failed steps also land here: data that no step has released goes to the side whose word has
    // bit 2.
    if (d.W.data && !(rLast & 0x10) && !(gLast & 0x10)) {
        if (a & 4) {
            d.sendX(R, 49);
            rLast = 49;
        } else {
            d.sendW(G, 48);
            gLast = 48;
        }
    }

end:
    // Closes a receiver that stated the size and a giver that was stepped, if not yet ended; their
    // answers leave the outcome unchanged.
    if (rPrepared && !(rLast & 0x20)) d.sendW(R, 32);
    if (gStepped && !(gLast & 0x20)) d.sendW(G, 32);
    return outcome;
}
