/*
 * Turns the codes of load and flush requests into small plan records of flags, so the rules can be
 * followed apart from the exchange itself. For a load, one function chooses the page source and
 * checksum increment, another the job of a walk step, and a third compares checksums to choose the
 * redraw. The walk step is read from the batch state, a single instance shared through
 * CgHostBatch. Subtitles are repacked from the STL form into the exchanged layout and handed out
 * in index order.
 */
#include "edit/host_exchange_plan.h"

#include <cstring>

#include "stl_import.h"

namespace {
// Static storage starts zeroed, so no walk is active until a command fills this in.
HostBatchState g_batch;
}

HostBatchState& CgHostBatch() { return g_batch; }

AnimationTemplateRecord AnimationTemplateRecordFor(uint16_t templateNumber) {
    AnimationTemplateRecord r{};
    r.one = 1;
    r.templateNumber = templateNumber;
    return r;
}

HostLoadPlan HostLoadPlanFor(int32_t code, int hostGavePage, int importPending) {
    HostLoadPlan p{};
    if (code == HOST_LOAD_OUTPUT) {
        // A page for output only: the host's page or the default page, and the
        // next flush always sends it.
        p.outputOnly = 1;
        p.asksHost = 1;
        p.source = hostGavePage ? HOST_SOURCE_JOB : HOST_SOURCE_REGISTRY;
        p.crcExtra = 1;
        return p;
    }
    // A walk step loads one page after another, so it neither empties the undo store nor pushes a
    // first state.
    const bool walk = code == HOST_LOAD_WALK_STEP;
    p.resetsUndo = p.pushesUndo = !walk;
    if (code == 2 || code == -2) {
        p.templateChoice = HOST_TEMPLATE_ZERO;
        p.source = HOST_SOURCE_REGISTRY;
    } else if (code == 1 || code == -1 || (walk && importPending)) {
        p.templateChoice = HOST_TEMPLATE_OWN;
        p.source = HOST_SOURCE_REGISTRY;
    } else {
        p.asksHost = 1;
        p.templateChoice = HOST_TEMPLATE_OWN;
        p.source = hostGavePage ? HOST_SOURCE_JOB : HOST_SOURCE_REGISTRY;
        p.typesHostText = hostGavePage ? 1 : 0;
    }
    // Ranges from 0 to 2: an ordinary load of the host's page adds 0, a walk step with an import
    // pending takes the registry page and adds 2.
    p.crcExtra = uint32_t(p.source == HOST_SOURCE_REGISTRY) + uint32_t(walk);
    return p;
}

int HostWalkStepFor(int32_t code, int attributeMatches, const HostBatchState& batch) {
    if (code != HOST_LOAD_WALK_STEP) return HOST_WALK_NONE;
    // The order is the priority: a matching attribute walk wins over an import, and an import over
    // the spelling check.
    if (attributeMatches && batch.attributeSource) return HOST_WALK_ATTRIBUTES;
    if (batch.importKind == HOST_IMPORT_SUBTITLES) return HOST_WALK_SUBTITLE;
    if (batch.importKind == HOST_IMPORT_TEXT) return HOST_WALK_TEXT;
    if (batch.spellCheckAll) return HOST_WALK_SPELL;
    return HOST_WALK_NONE;
}

int HostLoadRefreshFor(int32_t code, uint32_t exchangeCrc, uint32_t loadedCrc) {
    if (code >= 0 && exchangeCrc == loadedCrc) return HOST_REFRESH_NONE;  // the page did not change
    return code > 0 ? HOST_REFRESH_MODE : HOST_REFRESH_FULL;
}

HostFlushPlan HostFlushPlanFor(int32_t force, int changed) {
    HostFlushPlan p{};
    p.sendsPage = force != 0 || changed;
    // A force of 2 sends the page without extras; -1 sends both but leaves no record; 0 on an
    // unchanged page sends nothing yet still records.
    p.sendsExtras = p.sendsPage && force >= -1 && force <= 1;
    p.records = force >= 0;
    return p;
}

int32_t HostTemplateCopyBytes(int32_t reported) {
    if (reported < LAYOUT_HEADER_BYTES) return 0;
    return reported > LAYOUT_REC_BYTES ? LAYOUT_REC_BYTES : reported;
}

void SubtitleRecordText(const SubtitleRecord* record, char* out) {
    if (!out) return;
    out[0] = 0;
    if (!record) return;
    // The bounded length copes with a text that fills its field without a terminator.
    const size_t n = strnlen(record->text, SUBTITLE_TEXT_BYTES);
    std::memcpy(out, record->text, n);
    out[n] = 0;
}

const SubtitleRecord* HostBatchTakeSubtitle(HostBatchState& b) {
    if (!b.subtitles || b.subtitleIndex < 0 || b.subtitleIndex >= b.subtitleCount) return nullptr;
    return &b.subtitles[b.subtitleIndex++];
}

void SubtitleRecordFromStl(const StlSubtitleRecord* source, SubtitleRecord* out) {
    static_assert(offsetof(StlSubtitleRecord, text) == SUBTITLE_TEXT_AT);
    // After the text: the in-use word at 2108, the raw field at 2112, the link at 2228.
    constexpr size_t kInUse = size_t(SUBTITLE_TEXT_AT) + size_t(STL_TEXT_CHARS), kRaw = kInUse + 4;
    static_assert(kRaw + size_t(STL_TEXT_FIELD) + 1 + 3 + 4 == size_t(SUBTITLE_RECORD_BYTES));
    std::memset(out, 0, sizeof *out);
    if (!source) return;
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    std::memcpy(bytes, source, SUBTITLE_TEXT_AT);
    std::memcpy(bytes + SUBTITLE_TEXT_AT, source->text, STL_TEXT_CHARS);
    bytes[kInUse - 1] = 0;  // the joined text always ends inside its field
    std::memcpy(bytes + kInUse, &source->inUse, 4);
    std::memcpy(bytes + kRaw, source->rawText, STL_TEXT_FIELD + 1);
}
