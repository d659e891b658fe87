// The notify entry: what the page engine and the effect components deliver for the
// current line (frames, pixels, names, the page, effect and animation data), the
// first event or a "Group" event when data arrives with no line, change detection
// and the follow-ups in the line's cells, the pending scrap-book transfer, and the
// import of effect data from one line into another.
#include <math.h>
#include <stddef.h>
#include <string.h>
#include <initializer_list>
#include "job/host_table.h"
#include "job/job_effects.h"
#include "job/job_event.h"
#include "job/job_host_internal.h"
#include "job/job_operations.h"
#include "job/job_paint.h"
#include "job/job_playback.h"
#include "job/job_queries.h"
#include "layout_rec.h"

namespace {

enum { kThumbnailWidth = 136, kThumbnailHeight = 102, kMaxPageName = 260 };

bool IsHeader(const CJobAction* line) { return line && line->m_lineNumber == 1; }

uint32_t ReadWord(const void* data, size_t offset)
{
    uint32_t v;
    memcpy(&v, static_cast<const uint8_t*>(data) + offset, 4);
    return v;
}

void WriteWord(void* data, size_t offset, uint32_t v) { memcpy(static_cast<uint8_t*>(data) + offset, &v, 4); }

// Replaces a block the program keeps by a new one (the old one freed).
void ReplaceBlock(JobBlock* slot, JobBlock block)
{
    if (*slot)
        Job().BlockFree(*slot);
    *slot = block;
}

CValueCell* ValueCell(CJobAction* line, int id) { return static_cast<CValueCell*>(line->FindCell(id)); }
CFramesCell* FramesCell(CJobAction* line) { return static_cast<CFramesCell*>(line->FindCell(4)); }

int EffectKindOf(CJobAction* line)
{
    return JobEffectKindOfLine(line);
}

void MarkChanged(CJobAction* line)
{
    line->m_changed = 1;
    if (line->m_event)
        line->m_event->m_savePending = 1;
}

bool EventChanged(const CJobAction* line) { return line->m_event && line->m_event->m_savePending; }

// Whether delivered data counts as the block held: the same size and the same bytes
// but for the last 16 (a block of 16 bytes or less is compared whole).
bool SameData(const void* old, const void* data, size_t size, bool whole)
{
    if (!old || JobHeapSize(old) != size)
        return false;
    const size_t n = whole || size <= 16 ? size : size - 16;
    return memcmp(old, data, n) == 0;
}

void RepaintPane()
{
    JobHost& h = Job();
    if (h.AppMode() == 1)
        if (JobPane* p = h.Pane())
            p->Repaint();
}

void PrepareIfAutomatic(CJobAction* line)
{
    JobHost& h = Job();
    if (h.OnlineFilesFlag() && h.OnlineAutoUpdate() && JobOnlineChangeTracking())
        PrepareOnlineLine(line);
}

// Runs the engine's page setter on the line's whole page and keeps what it wrote
// within the bytes the line holds.
void SetLinePageSpeed(CJobAction* line, double speed)
{
    void* page = const_cast<void*>(line->PageForEngine());
    if (!page)
        return;
    Job().SetPageEventSpeed(page, speed);
    const size_t held = JobHeapSize(line->m_mainBlock);
    memcpy(line->m_mainBlock, page, held < size_t(LAYOUT_REC_BYTES) ? held : size_t(LAYOUT_REC_BYTES));
}

// ---------------------------------------------------------------- line selection

CJobEvent* LastEvent()
{
    CJobEvent* e = Job().FirstEvent();
    while (e && e->m_next)
        e = e->m_next;
    return e;
}

void SetExpandMark(CJobEvent* e)
{
    if (CJobCell* c = e && e->m_firstLine ? e->m_firstLine->FindCell(11) : nullptr)
        static_cast<CValueCell*>(c)->m_value = 1;
}

void ShowLine(CJobAction* line)
{
    JobHost& h = Job();
    if (!line || !line->m_event)
        return;
    JobSelectAction(line->m_event->m_id, line->m_lineNumber);
    if (JobListStrip* s = h.Strip())
        s->EnsureVisible(JobLineOfAction(line), 0, 1);
    if (JobPane* p = h.Pane())
        p->ScrollToLine(line);
}

// A line for data that arrives with no current line: the job's first event, then a
// new page line in the last event, or a new "Group" event.
CJobAction* MakeLineForData()
{
    JobHost& h = Job();
    if (!h.FirstEvent()) {
        CJobEvent* first = new CJobEvent(1, 4);
        h.SetFirstEvent(first);
        JobSelectAction(1, 0);
        JobAssignUniqueNumber(first, first->FindNextActionOfKind(14, nullptr));
        for (CJobAction* a = first->m_firstLine; a; a = a->m_next)
            a->m_changed = 0;
    }
    CJobAction* line = nullptr;
    if (!h.GroupNewEffectData()) {
        CJobEvent* last = LastEvent();
        if (!last->m_expanded) {
            last->m_expanded = 1;
            SetExpandMark(last);
        }
        CJobAction* lastLine = last->LastLine();
        if (JobPane* p = h.Pane()) {
            p->InsertLine(1, 14, true);
        } else if (lastLine) {
            JobSelectAction(last->m_id, lastLine->m_lineNumber);
            if (JobListStrip* s = h.Strip())
                s->EnsureVisible(JobLineOfAction(lastLine) + 1, 0, 1);
            JobAddLineToEvent(1, 14, nullptr, true);
        }
        line = CurrentTakePage();
        ShowLine(line);
    } else {
        JobListStrip* s = h.Strip();
        if (s)
            s->FitScrollToCount(JobCountLines() + 1);
        const int32_t id = JobCountEvents() + 1;
        if (JobPane* p = h.Pane())
            p->PutEvent("Group", id, 4);
        else
            JobPutEvent("Group", id, 4);
        const int32_t n = s ? s->CurrentItem() : 1;
        CJobEvent* e = JobFindEventById(n);
        line = JobActionAtLine(n);
        if (!line && e)
            line = e->m_firstLine;
        if (CJobAction* take = CurrentTakePage()) {
            SetExpandMark(take->m_event);
            if (JobPane* p = h.Pane())
                p->Repaint();
            ShowLine(line);
        }
    }
    return line;
}

CJobAction* FirstOfKindAfter(CJobAction* line, int kind)
{
    return line->m_event ? line->m_event->FindNextActionOfKind(kind, line) : nullptr;
}

// Step 4: the line the mode and the sequencer's edit target make of it. False when
// the mode answers 0; the line may become null (no such line in its event).
bool RetargetByMode(CJobAction** line)
{
    CJobAction* a = *line;
    const int mode = Job().AppMode();
    const int target = SequencerEditTarget;
    const int targetKind = target == 1 ? 13 : 12;
    if (IsHeader(a)) {
        if (CallbackTargetLine || mode == 0 || mode == 2 || mode == 3 || mode == 6 || mode == 30000 ||
            (mode == 1 && target == 0)) {
            *line = a->m_event ? a->m_event->FindNextContentAction(a) : nullptr;
            return true;
        }
        if (mode == 1) {
            *line = FirstOfKindAfter(a, targetKind);
            return true;
        }
        return false;
    }
    if (CallbackTargetLine)
        return true;
    if (mode == 0 || mode == 2 || mode == 3 || mode == 5 || mode == 6 || mode == 30000)
        return IsContentKind(a->m_kind);
    if (mode == 1)
        return target == 0 ? IsContentKind(a->m_kind) : a->m_kind == targetKind;
    return false;
}

// ---------------------------------------------------------------- the codes

bool InModes(int mode, std::initializer_list<int> modes)
{
    for (int m : modes)
        if (m == mode)
            return true;
    return false;
}

intptr_t DeliverFrame(CJobAction* line, const void* data, int32_t size)
{
    JobHost& h = Job();
    if (!line) {
        h.FreeSharedThumbnail();
        return 1;
    }
    // The new image is made first: on failure the line keeps the one it has. A DVE
    // line's is 1,024 bytes larger.
    const size_t bytes = size_t(size);
    JobBlock image = JobBlockFromBytes(data, bytes, line->m_kind == 12 ? bytes + 1024 : 0);
    if (!image)
        return 0;
    line->FreeImage();
    line->m_image = image;
    JobListStrip* s = h.Strip();
    if (s && !h.StripUpdatesHeld()) {
        const int32_t first = s->FirstVisible(), offset = s->Offset();
        s->Rebuild(1, JobLineOfAction(line), 1);
        s->SetPosition(first, offset, first + offset);
    }
    RepaintPane();
    return 1;
}

void DeliverTransferImage(JobTransferItem* t, const void* data, int32_t size, bool reduceTwice)
{
    JobHost& h = Job();
    ReplaceBlock(&t->sourceImage, JobBlockFromBytes(data, size_t(size)));
    ReplaceBlock(&t->thumbnail, nullptr);
    if (!t->sourceImage)
        return;
    JobBlock thumbnail = h.ReduceImage(t->sourceImage, kThumbnailWidth, kThumbnailHeight);
    if (reduceTwice && thumbnail) {
        // The thumbnail as a device bitmap (the strip's form of it), then let go.
        if (void* bitmap = h.BitmapFromGlobalImage(thumbnail))
            h.DeleteGdiObject(bitmap);
    }
    t->thumbnail = thumbnail;
}

// A transfer block: its header, the delivered data, the line's second and third
// data blocks.
struct TransferHeader {
    uint32_t headerSize;
    uint32_t reserved;
    uint32_t dataSize;
    uint32_t secondSize;
    uint32_t thirdSize;
};
static_assert(sizeof(TransferHeader) == 20);
static_assert(offsetof(TransferHeader, dataSize) == 8 && offsetof(TransferHeader, thirdSize) == 16);

JobBlock MakeTransferBlock(const CJobAction* line, const void* data, size_t size)
{
    JobHost& h = Job();
    const void* second = line ? line->m_secondBlock : nullptr;
    const void* third = line ? line->m_thirdBlock : nullptr;
    TransferHeader head{20, 0, uint32_t(size), uint32_t(JobHeapSize(second)), uint32_t(JobHeapSize(third))};
    JobBlock block = h.BlockAlloc(sizeof head + size + head.secondSize + head.thirdSize);
    uint8_t* p = block ? static_cast<uint8_t*>(h.BlockLock(block)) : nullptr;
    if (!p) {
        if (block)
            h.BlockFree(block);
        return nullptr;
    }
    memcpy(p, &head, sizeof head);
    memcpy(p + sizeof head, data, size);
    if (head.secondSize)
        memcpy(p + sizeof head + size, second, head.secondSize);
    if (head.thirdSize)
        memcpy(p + sizeof head + size + head.secondSize, third, head.thirdSize);
    h.BlockUnlock(block);
    return block;
}

// Step 5: the page's event type, stored in the line, decides the effect cell of a
// changed page.
void FollowPageType(CJobAction* line)
{
    const int type = Job().PageEventType(nullptr);
    line->m_pageEventType = int16_t(type);
    CValueCell* effect = ValueCell(line, 2);
    if (!effect)
        return;
    if (type == 0) {
        if (EffectKindOf(line) == kEffectCgEffect)
            effect->m_value = 0;
    } else if (type == 1 || type == 4 || type == 10) {
        effect->m_value = JobEffectValueOfKind(kEffectRoll);
    } else if (type == 2) {
        effect->m_value = JobEffectValueOfKind(kEffectCrawl);
    } else if (type == 3) {
        effect->m_value = JobEffectValueOfKind(kEffectReveal);
    }
}

// Step 7: a changed line's frames follow the page's speed.
void FollowPageSpeed(CJobAction* line)
{
    JobHost& h = Job();
    const int kind = EffectKindOf(line);
    CFramesCell* frames = FramesCell(line);
    if (!frames || !InModes(kind, {kEffectCut, kEffectWipe, kEffectTile, kEffectLouvre, kEffectCrossFade,
                                   kEffectReveal, kEffectCgEffect}))
        return;
    const void* page = line->PageForEngine();
    if (!page)
        return;
    const double speed = h.PageEventSpeed(page);
    if (speed < 0) {
        frames->m_speed = speed;
        frames->m_frames = 0;
        // The saved copies take the whole-number value on animation pages, else 1.
        const int type = line->PageEventType();
        frames->m_step = frames->m_secondCount = type == 4 || type == 10 ? 0 : 1;
    } else {
        frames->m_frames = int32_t(trunc(speed));
    }
}

// Step 3: the fields of delivered DVE and switcher data, each read only when the
// data holds it; the new time stamp goes into the stored copy only.
void FollowBoxData(CJobAction* line, uint8_t* stored, size_t size)
{
    JobHost& h = Job();
    if (size < kDveTimeStamp + 4 || ReadWord(stored, kDveTimeStamp) == line->m_createdTime)
        return;
    line->m_createdTime = h.Now();
    WriteWord(stored, kDveTimeStamp, line->m_createdTime);
    MarkChanged(line);
    if (size >= kDveEffect + 2) {
        uint16_t effect;
        memcpy(&effect, stored + kDveEffect, 2);
        if (CValueCell* variant = ValueCell(line, 3))
            variant->m_value = effect == 0xFFFF ? 95 : effect + 63;
    }
    if (line->m_kind != 12)
        return;
    if (size >= kDveDuration + 4)
        if (CFramesCell* frames = FramesCell(line))
            frames->m_frames = int32_t(ReadWord(stored, kDveDuration));
    if (size > kDveLabel)
        if (CJobCell* label = line->FindCell(6)) {
            char text[65] = {};
            const size_t end = size < kDveLabelEnd ? size : kDveLabelEnd;
            memcpy(text, stored + kDveLabel, end - kDveLabel);
            label->SetText(text);
        }
}

intptr_t DeliverMainBlock(CJobAction* line, int32_t code, const void* data, int32_t size)
{
    JobHost& h = Job();
    if (line->m_kind == 14) {
        // A page line's main block is its page: only a page record replaces it.
        if (code != 10)
            return 1;
        if (size < LAYOUT_HEADER_BYTES || size > LAYOUT_REC_BYTES)
            return 0;
    }
    uint8_t* block = static_cast<uint8_t*>(JobHeapAlloc(size_t(size)));
    if (!block)
        return 0;
    memcpy(block, data, size_t(size));
    void* old = line->m_mainBlock;
    if (line->m_kind == 12 || line->m_kind == 13)
        FollowBoxData(line, block, size_t(size));
    if (!old || EventChanged(line) || !SameData(old, block, size_t(size), false))
        MarkChanged(line);
    line->MainBlockChanged();
    line->m_mainBlock = block;
    JobHeapFree(old);
    if (line->m_kind == 14) {
        const char* clip = h.PageBackgroundClipName(line->PageForEngine());
        if (clip && h.IsAnimationFileName(clip))
            if (CValueCell* storage = ValueCell(line, 22))
                storage->m_value = 2;
        if (EventChanged(line))
            FollowPageType(line);
    }
    if (JobListStrip* s = h.Strip())
        s->InvalidateItems(0);
    RepaintPane();
    if (EventChanged(line))
        line->m_createdTime = h.Now();
    if (line->m_changed)
        FollowPageSpeed(line);
    PrepareIfAutomatic(line);
    return 1;
}

// Codes 8, 20 (the third data block) and 9 (the second).
intptr_t DeliverLineData(CJobAction* line, int32_t code, const void* data, int32_t size)
{
    JobHost& h = Job();
    void** slot = code == 9 ? &line->m_secondBlock : &line->m_thirdBlock;
    void* block = JobHeapAlloc(size_t(size));
    const bool same = SameData(*slot, data, size_t(size), code == 9);
    const bool changed = !*slot || EventChanged(line) || !same;
    JobHeapFree(*slot);
    *slot = block;
    if (!block)
        return 0;
    memcpy(block, data, size_t(size));
    if (changed)
        MarkChanged(line);
    if (code == 9 || !line->m_changed)
        return 1;
    if (!same)
        line->m_createdTime = h.Now();
    CFramesCell* frames = FramesCell(line);
    if (frames && size_t(size) >= kDveDuration + 4) {
        const int32_t duration = int32_t(ReadWord(data, kDveDuration));
        if (duration != frames->m_step || frames->m_step == 1) {
            frames->m_frames = frames->m_step = frames->m_secondCount = duration;
            SetLinePageSpeed(line, double(duration));
            h.SetPageEventSpeed(nullptr, double(duration));
        }
    }
    if (!same)
        PrepareIfAutomatic(line);
    return 1;
}

intptr_t DeliverPageName(CJobAction* line, const char* data, int32_t size)
{
    JobHost& h = Job();
    const size_t length = strnlen(data, size_t(size));
    char* name = static_cast<char*>(JobHeapAlloc(size_t(size) + 1));
    JobHeapFree(line->m_pageName);
    line->m_pageName = name;
    if (!name)
        return 0;
    memcpy(name, data, length);
    CLabelCell* label = static_cast<CLabelCell*>(line->FindCell(6));
    if (line->m_kind != 14 || !label || !name[0] || (label->m_text[0] && label->m_labelEntered))
        return 0;
    // The label is made from a copy: the delivered name is the caller's.
    char text[kMaxPageName + 1] = {};
    memcpy(text, name, length < kMaxPageName ? length : kMaxPageName);
    if (h.StoreIsInStore(text) || h.StoreIsOnCd(text)) {
        char base[kMaxPageName + 1] = {};
        if (h.StoreBaseName(text, base, sizeof base - 1) && base[0])
            memcpy(text, base, sizeof text);
    }
    label->SetText(text);
    if (h.RunPanelOpen())
        h.RunPanelReload();
    return 0;
}

intptr_t OutsideCodes(int32_t code, const void* value, int32_t size)
{
    JobHost& h = Job();
    if (code == -6) {
        if (value && size >= 16) {
            double v[2];
            memcpy(v, value, sizeof v);
            h.SetHostLinkPosition(v[0], v[1]);
            if (h.ForwardToHost())
                h.FlushHostMessages();
        }
    } else if (code == -1) {
        if (CJobAction* take = CurrentTakePage()) {
            char name[260] = {};
            int exists = 0;
            h.OnlineFileNeedsUpdate(take, name, &exists);
            h.OnlineFileExistsNamed(name, take);
        }
    }
    return 0;
}

}  // namespace

intptr_t FxJobCommand(int32_t code, void* value, int32_t size)
{
    if (code < 0 || code > 99)
        return OutsideCodes(code, value, size);
    if (code == 6 || code == 12 || code == 14 || code == 15 || code >= 50)
        return 0;
    if (code == 4 || code == 5) {
        // A parked image pointer belongs to no line: kept whatever the job holds.
        JobParkPointer(code, value);
        return 0;
    }
    if (size <= 0 || !value)
        return 0;  // nothing delivered

    // While a header's insert is edited (the header is the callback target line) its
    // data is the header's own: code 9 the insert data block (the logo data), code 20
    // the effects data block (the insert reference).
    if ((code == 9 || code == 20) && IsHeader(CallbackTargetLine))
        return DeliverLineData(CallbackTargetLine, code, value, size);

    JobHost& h = Job();
    CJobAction* line = CallbackTargetLine ? CallbackTargetLine : CurrentTakePage();
    CJobEvent* event = line ? line->m_event : nullptr;
    if (!event) {
        line = MakeLineForData();
        event = line ? line->m_event : nullptr;
    }
    if (!line || !event)
        return 0;
    if (!RetargetByMode(&line))
        return 0;

    const int mode = h.AppMode();
    JobTransferItem* transfer = h.TransferItem();
    const uint8_t* data = static_cast<const uint8_t*>(value);
    switch (code) {
    case 0:
        if (transfer && InModes(mode, {0, 1, 2, 5, 6, 30000})) {
            ReplaceBlock(&transfer->thumbnail, JobBlockFromBytes(data, size_t(size)));
            if (mode == 5 || mode == 6)
                return 1;
        }
        return DeliverFrame(line, data, size);
    case 1:
        if (!transfer) {
            if (line) {
                FreeLockedBlock(line->m_playbackBuffer, line->m_playbackSize);
                line->m_playbackBuffer = LockPlaybackBuffer(data, size_t(size));
                line->m_playbackSize = line->m_playbackBuffer ? size_t(size) : 0;
            }
            return 0;
        }
        if (mode == 6) {
            DeliverTransferImage(transfer, data, size, false);
            return 1;
        }
        return 0;
    case 2:
        if (transfer && InModes(mode, {0, 1, 3, 5, 6}))
            ReplaceBlock(&transfer->transferBlock, JobBlockFromBytes(data, size_t(size)));
        return 0;
    case 3:
        if (line)
            ReplaceBlock(&line->m_nameList, JobBlockFromBytes(data, size_t(size)));
        return 0;
    case 7:
        if (transfer && InModes(mode, {0, 1, 3, 5, 6, 30000}))
            DeliverTransferImage(transfer, data, size, true);
        return 0;
    case 8:
    case 20: {
        CJobAction* target = line;
        if (target && code == 20 && !IsHeader(target) && target->m_event)
            target = target->m_event->m_firstLine;
        if (!target || (target->m_kind != 14 && !IsHeader(target)))
            return 0;
        return DeliverLineData(target, code, data, size);
    }
    case 9:
        if (!line || line->m_kind != 14)
            return 0;
        return DeliverLineData(line, code, data, size);
    case 11:
        return line ? DeliverPageName(line, reinterpret_cast<const char*>(data), size) : 0;
    default:
        if (transfer && InModes(mode, {0, 1, 2, 5, 6}))
            ReplaceBlock(&transfer->transferBlock, MakeTransferBlock(line, data, size_t(size)));
        return line ? DeliverMainBlock(line, code, data, size) : 0;
    }
}

// ---------------------------------------------------------------- effect import

void CJobAction::ImportEffectData(CJobAction* destination, const CJobAction* source)
{
    if (!destination || !source)
        return;
    JobHost& h = Job();
    CJobAction* previous = CallbackTargetLine;
    CallbackTargetLine = destination;
    // One block: its size asked, read into a new block, handed to notify.
    auto deliver = [&h](int32_t index, const auto& before) {
        int32_t size = 0;
        if (!FxJobRequest(index, nullptr, &size) || size <= 0)
            return false;
        JobBlock block = h.BlockAlloc(size_t(size));
        void* p = block ? h.BlockLock(block) : nullptr;
        bool delivered = false;
        if (p && FxJobRequest(index, p, &size)) {
            before();
            FxJobCommand(index, p, size);
            delivered = true;
        }
        if (p)
            h.BlockUnlock(block);
        if (block)
            h.BlockFree(block);
        return delivered;
    };
    if (source->m_effectReference[0]) {
        memcpy(destination->m_effectReference, source->m_effectReference, sizeof destination->m_effectReference);
        deliver(6, [destination] { destination->m_effectReference[0] = 0; });
    }
    if (source->m_paintReference[0]) {
        memcpy(destination->m_paintParams, source->m_paintParams, sizeof destination->m_paintParams);
        bool firstDelivered = false;
        for (int i = 0; i < 25; ++i) {
            memcpy(destination->m_paintReference, source->m_paintReference, sizeof destination->m_paintReference);
            int32_t size = 0;
            if (!FxJobRequest(50 + i, nullptr, &size) || !destination->m_paintParams[i])
                continue;
            const bool delivered = deliver(50 + i, [destination, i] {
                destination->m_paintParams[i] = 0;
                destination->m_paintReference[0] = 0;
            });
            if (i == 0)
                firstDelivered = delivered;
        }
        if (firstDelivered)
            destination->m_paintReference[0] = 0;
        else
            memcpy(destination->m_paintReference, source->m_paintReference, sizeof destination->m_paintReference);
    }
    CallbackTargetLine = previous;
}
