// Loading the editing host's titles from its shared block into the job, the
// line filling the title import shares, and the link's small services.
#include <windows.h>

#include <cstring>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_painting.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/title_import.h"
#include "hostlink/core/host_block.h"
#include "hostlink/win32/host_link.h"
#include "job/job_host.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "job/job_records.h"
#include "koval32.h"
#include "layout_rec.h"
#include "views/win32/frame/engine_services.h"

// Turns the host's shared block into job lines and supplies small services to the rest of the
// link. LoadTitlesFromHost is the centre: it empties the job unless just the background is wanted,
// maps the block, adopts its thumbnail and video sizes, passes each title through
// FillLineFromTitle into a layout line, and moves the first entry's background into
// g_pHostBackground. After a title load it refreshes the strip, engine and views and reports to
// the host. The received-name functions keep a single list, which the file loader reads by index.
static_assert(int(HOST_PAGE_RECORD_BYTES) == int(LAYOUT_REC_BYTES), "the link's page record is the engine's");

namespace enp = EditorNotifyProtocol;

HostLinkSeams g_hostLinkSeams;

namespace {

int g_videoWidth = 0, g_videoHeight = 0;  // 0: the program's page size

bool cgEditorBarExists() { return g_pfnPageEngineHostWindow && g_pfnPageEngineHostWindow(); }

// Any extra bytes stay zero after the copy: a 5-byte text with extra 1 becomes a 6-byte block that
// ends in 0. A null source or a total of 0 gives null.
void* heapCopy(const void* bytes, size_t size, size_t extra = 0) {
    if (!bytes || size + extra == 0) return nullptr;
    void* p = JobHeapAlloc(size + extra);  // zeroed
    if (p) std::memcpy(p, bytes, size);
    return p;
}

// A packed DIB scaled into a DIB-section bitmap of the thumbnail size.
HBITMAP thumbnailImage(JobBlock source, int width, int height, int bits) {
    if (!source) return nullptr;
    HBITMAP out = nullptr;
    ImageSourceRecord s;
    ImageTargetRecord t;
    // Zeroed first, so each field not set below reaches the converter as 0.
    std::memset(&s, 0, sizeof s);
    std::memset(&t, 0, sizeof t);
    s.form = t.form = KV_FORM_TAG;
    t.width = uint16_t(width);
    t.rows = uint16_t(height);
    t.bitsPerPixel = uint16_t(bits);
    // The converter's records hold 32-bit handles, so the source and the address of out are pinned
    // to obtain them. If either pin gives 0, no conversion is tried.
    const uint32_t in = kvPinPointer(source), outHandle = kvPinPointer(&out);
    s.globalBlock = in;
    t.bitmapOut = outHandle;
    const int r = in && outHandle ? kvConvert(&s, &t) : KV_ERR_ARGUMENT;
    // Each pin that was obtained is released, whether or not the conversion worked.
    if (outHandle) kvUnpinPointer(outHandle);
    if (in) kvUnpinPointer(in);
    // A bitmap made before an error is deleted, so the caller gets a finished image or null.
    if (r != KV_OK && out) {
        ::DeleteObject(out);
        out = nullptr;
    }
    return out;
}

}  // namespace

void DeleteJobEvents() {
    theAppState.DeleteAllEvents();
    if (!JobHostInstalled()) return;
    for (CJobEvent* e = Job().FirstEvent(); e;) {
        // Read before the delete, because the link lives inside the event.
        CJobEvent* next = e->m_next;
        delete e;
        e = next;
    }
    // With the head cleared, MakeFirstEvent finds no event and builds a new one instead of
    // returning a deleted one.
    Job().SetFirstEvent(nullptr);
}

namespace {

void resetStripPosition() {
    if (!JobHostInstalled()) return;
    if (JobListStrip* strip = Job().Strip()) strip->SetPosition(1, 0, 1);
}

void rebuildStrip() {
    if (JobHostInstalled()) Job().RebuildStrip();
}

// 889 with the picture through the line's send hook, the line the transfer line
// meanwhile.
void handOverBackground(CJobAction* line, const void* picture) {
    // Set just for the length of the send and then nulled; an earlier value is not put back.
    CallbackTargetLine = line;
    if (line && line->m_sendHook) line->m_sendHook(nullptr, WM_COMMAND, 889, intptr_t(picture));
    else LinkEngineCommand(889, LPARAM(picture));
    CallbackTargetLine = nullptr;
}

// Appends an event when the id is not found, passing the present count plus one. Asked in rising
// order this keeps ids and titles in step: with one event in the job, a request for id 2 passes 2.
CJobEvent* eventWithId(int32_t id, bool titleMode) {
    if (!JobHostInstalled()) return nullptr;
    if (CJobEvent* e = JobFindEventById(id)) return e;
    (void)titleMode;
    return JobPutEvent("", JobCountEvents() + 1, 4);
}

}  // namespace

// Each dimension falls back by itself: a host width of 1920 with height 0 gives 1920 by the
// vertResolution setting.
int HostVideoWidth() { return g_videoWidth > 0 ? g_videoWidth : g_settings.horzResolution; }
int HostVideoHeight() { return g_videoHeight > 0 ? g_videoHeight : g_settings.vertResolution; }
void SetHostVideoSize(int width, int height) {
    g_videoWidth = width;
    g_videoHeight = height;
}

LRESULT LinkEngineCommand(UINT id, LPARAM lParam) { return SendPageEngineCommand(id, lParam); }
// While the hook is not set, the engine counts as not running.
bool LinkEngineRuns() { return g_pfnPageEngineRuns && g_pfnPageEngineRuns(); }

void SetReceivedFileList(const char* text, size_t length) {
    ReceivedNames names;
    names.Assign(text, length);
    // The size is passed along because the block has zeros between its names, and a plain C-string
    // copy would stop at the first one.
    SetReceivedFileBlock(std::string(names.Data() ? names.Data() : "", names.Size()));
}

void SetReceivedFileBlock(const std::string& block) {
    // The old list goes first, so an empty block leaves no list and HaveReceivedFileList answers
    // false.
    FreeReceivedFileList();
    if (block.empty()) return;
    g_pszReceivedFileName = new char[block.size()];
    std::memcpy(g_pszReceivedFileName, block.data(), block.size());
    g_nReceivedFileNameSize = block.size();
}

// Nulling the pointer makes a second call harmless, since delete[] accepts null.
void FreeReceivedFileList() {
    delete[] g_pszReceivedFileName;
    g_pszReceivedFileName = nullptr;
    g_nReceivedFileNameSize = 0;
}

bool HaveReceivedFileList() { return g_pszReceivedFileName != nullptr; }

const char* CMainFrame::ReceivedFileName(int index) { return HostNameListEntry(index); }

CJobAction* FirstLayoutLine(CJobEvent* event) { return event ? event->FindNextActionOfKind(14, nullptr) : nullptr; }

CJobEvent* MakeFirstEvent() {
    if (!JobHostInstalled()) return nullptr;
    // An existing first event is returned untouched, so callers may ask without checking.
    if (CJobEvent* existing = Job().FirstEvent()) return existing;
    CJobEvent* event = new CJobEvent(1, 4);
    Job().SetFirstEvent(event);
    event->m_savePending = 0;
    if (event->m_firstLine) event->m_firstLine->m_selected = 1;
    if (CJobAction* layout = FirstLayoutLine(event)) JobAssignUniqueNumber(event, layout);
    // Done last, so the new event starts unchanged whatever the steps above have marked.
    for (CJobAction* line = event->m_firstLine; line; line = line->m_next) line->m_changed = 0;
    return event;
}

void FillLineFromTitle(CJobAction* line, const HostTitleParts& t, int thumbWidth, int thumbHeight, int thumbBits) {
    if (!line) return;
    line->m_reserved1 = int32_t(t.header.hostValue);
    // An empty title keeps the line's present page. The copy is made before the old page is freed,
    // so a failed allocation keeps the old page too.
    if (!t.emptyData) {
        if (void* page = heapCopy(t.page, t.pageLength)) {
            JobHeapFree(line->m_mainBlock);
            line->m_mainBlock = page;
            line->MainBlockChanged();
        }
    }
    // Unlike the page, the extra blocks are freed first and replaced by whatever the copy gives:
    // null for an empty title, an absent part or a failed allocation.
    JobHeapFree(line->m_secondBlock);
    JobHeapFree(line->m_thirdBlock);
    line->m_secondBlock = t.emptyData ? nullptr : heapCopy(t.block1, t.block1Length);
    line->m_thirdBlock = t.emptyData ? nullptr : heapCopy(t.block2, t.block2Length);
    if (t.thumbnail && t.thumbnailLength) {
        JobBlock source = JobBlockFromBytes(t.thumbnail, t.thumbnailLength);
        if (source) {
            // The old image and bitmap go only once the new source exists. The bitmap may still
            // come back null, which leaves the line with an image and no bitmap.
            if (line->m_image) Job().BlockFree(line->m_image);
            line->m_image = source;
            if (line->m_bitmap) Job().DeleteGdiObject(line->m_bitmap);
            line->m_bitmap = thumbnailImage(source, thumbWidth, thumbHeight, thumbBits);
        }
    }
    if (t.text && t.textLength) {
        // The extra byte gives the text its closing zero; when the copy fails the old name stays.
        if (void* text = heapCopy(t.text, t.textLength, 1)) {
            JobHeapFree(line->m_pageName);
            line->m_pageName = text;
        }
    }
}

// The mode matters only in whether it equals EDITOR_LOADBACKGRND. Any other value, such as 0 or 4,
// loads titles and first deletes the events of the job.
void CMainFrame::LoadTitlesFromHost(uint32_t mode, int32_t count) {
    g_bStartupDone = 1;
    ::SetCursor(theAppState.m_hArrowCursor);
    const bool background = mode == enp::EDITOR_LOADBACKGRND;
    const int host = theAppState.m_nHostType;
    bool emptyTitles = false;
    if (!background) {
        DeleteJobEvents();
        // Just the low word is the count, since HNX_LOAD_QCG passes a flag in the high word:
        // 0x00010000 means no titles. The job then gets one fresh event and the shared block is
        // not opened.
        if ((uint32_t(count) & 0xFFFF) == 0) {
            MakeFirstEvent();
            resetStripPosition();
            if (cgEditorBarExists()) {
                CJobAction* take = FrameTakePage();
                // Host type 11 takes its background from a mapping of its own, so it is not
                // cleared here.
                if (host != 11) {
                    handOverBackground(take, nullptr);
                    LinkEngineCommand(889, 0);
                }
                LinkEngineCommand(997, -2);
                LinkEngineCommand(999, 1);
                ::SetCursor(theAppState.m_hArrowCursor);
                rebuildStrip();
            }
            ::ClearChangeMarks(this);
            return;
        }
    }
    // The block is mapped whole and read at its real size; the host's count only
    // says how many entries to look at.
    const char* name = host == 1 ? "HALDEN_NOTIFY" : "EDITOR_NOTIFY";
    HANDLE mapping = ::OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    const uint8_t* view = mapping ? static_cast<const uint8_t*>(::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) : nullptr;
    if (view) {
        MEMORY_BASIC_INFORMATION info{};
        // The mapped region's length is the bound handed to ReadHostBlock; a failed query makes it
        // 0.
        const size_t size = ::VirtualQuery(view, &info, sizeof info) ? info.RegionSize : 0;
        HostSizes sizes;
        // The present sizes go in as starting values. The frame takes over what comes back only
        // when the block could be read.
        sizes.thumbWidth = m_nThumbWidth;
        sizes.thumbHeight = m_nThumbHeight;
        sizes.thumbBits = m_nThumbBits;
        sizes.videoWidth = HostVideoWidth();
        sizes.videoHeight = HostVideoHeight();
        HostBlockView block;
        if (ReadHostBlock(view, size, host, &sizes, &block)) {
            m_nHostTitleCount = int32_t(uint32_t(count) & 0xFFFF);
            m_nThumbWidth = sizes.thumbWidth;
            m_nThumbHeight = sizes.thumbHeight;
            m_nThumbBits = sizes.thumbBits;
            // Stored before the request and the background read below, because both ask
            // HostVideoWidth and HostVideoHeight.
            SetHostVideoSize(sizes.videoWidth, sizes.videoHeight);
            if (cgEditorBarExists()) {
                int32_t request[5] = {m_nThumbWidth, m_nThumbHeight, HostVideoWidth(), HostVideoHeight(), 0};
                LinkEngineCommand(884, LPARAM(request));
            }
            if (block.magicOk) {
                // The loop runs on block.count. The caller's count and the block's stated count go
                // no further than m_nHostTitleCount.
                uint32_t titles = block.count;
                m_nHostTitleCount = int32_t(block.statedCount);
                if (!background) MakeFirstEvent();
                else titles = titles ? 1 : 0;
                for (uint32_t i = 0; i < titles; ++i) {
                    CJobAction* line = nullptr;
                    if (!background) {
                        // Entries count from 0 and event ids from 1: entry 0 fills event 1, entry
                        // 1 fills event 2.
                        CJobEvent* event = eventWithId(int32_t(i + 1), true);
                        line = FirstLayoutLine(event);
                        if (!line) break;
                        event->m_savePending = 0;
                        for (CJobAction* a = event->m_firstLine; a; a = a->m_next) a->m_changed = 0;
                    } else {
                        line = FrameTakePage();
                        // Without a current take the first event's layout line serves. A null line
                        // is still acceptable, since handOverBackground then sends to the engine.
                        if (!line) line = FirstLayoutLine(eventWithId(1, false));
                    }
                    HostLinkBlockInEntry entry;
                    // An unreadable entry ends the loop; titles filled before it stay in the job.
                    if (!HostBlockEntry(block, i, &entry)) break;
                    HostTitleParts parts;
                    if (!background && ReadHostTitle(block, entry, &parts)) {
                        // One empty title is enough to make the closing 997 carry -2 instead of
                        // -3.
                        if (parts.emptyData) emptyTitles = true;
                        FillLineFromTitle(line, parts, m_nThumbWidth, m_nThumbHeight, m_nThumbBits);
                    }
                    if (i == 0) {
                        // Dropped before the read, so a first entry without a usable background
                        // leaves no old picture behind.
                        g_pHostBackground.clear();
                        std::vector<uint32_t> picture;
                        if (ReadHostBackground(block, entry, host, HostVideoWidth(), HostVideoHeight(), &picture)) {
                            g_pHostBackground = std::move(picture);
                            g_nHostBackgroundWidth = HostVideoWidth();
                            g_nHostBackgroundHeight = HostVideoHeight();
                            // Handed over after the move, so the address belongs to the global
                            // picture and not to the local vector.
                            handOverBackground(line, g_pHostBackground.data());
                            ::PostMessageA(m_hWnd, WM_COMMAND, 1215, 0);
                            if (theAppState.m_nMode == 2 && theAppState.m_pFxView) {
                                FxDialogCommand(WM_COMMAND, 999, 0);
                                FxDialogCommand(WM_COMMAND, 997, 1);
                            }
                        } else {
                            LinkEngineCommand(889, 0);
                        }
                    }
                }
            }
        }
    }
    if (view) ::UnmapViewOfFile(view);
    if (mapping) ::CloseHandle(mapping);
    // The remaining steps belong to title loads; a background load leaves the strip, the
    // activation report and the change marks alone.
    if (background) return;
    resetStripPosition();
    if (theAppState.m_pFxView) FxDialogCommand(WM_COMMAND, 997, 0);
    if (cgEditorBarExists()) {
        LinkEngineCommand(997, emptyTitles ? -2 : -3);
        LinkEngineCommand(999, 1);
        ::SetCursor(theAppState.m_hArrowCursor);
        rebuildStrip();
    }
    if (host != 11) {
        CTitlerApp* app = static_cast<CTitlerApp*>(AfxGetApp());
        // onHandle sets m_bServerStart when the host gives its window, so a titler started without
        // a host reports nothing.
        if (app && app->m_bServerStart && m_hHostWindow)
            SendHostMessage(m_hHostWindow, enp::QCG_ACTIVATED, 0, "S QCG_ACTIVATED");
        ShowFrame(1);
        if (IsWindowVisible()) FocusModeView();
    }
    ::ClearChangeMarks(this);
}

// ---------------------------------------------------------------- seams

int ImportQcgFile(CMainFrame* frame, const char* name, int mode) {
    return g_hostLinkSeams.importQcgFile ? g_hostLinkSeams.importQcgFile(frame, name, mode)
                                         : ImportQcgTitleFile(frame, name, mode);
}

void InsertLineAfterCurrent(CMainFrame* frame) {
    if (g_hostLinkSeams.insertLineAfterCurrent) g_hostLinkSeams.insertLineAfterCurrent(frame);
    else frame->InsertLineAfterCurrent();
}

int CountChangedLayouts() {
    if (!JobHostInstalled()) return 0;
    // Kind 14 is the layout line that FirstLayoutLine looks for; changed lines of other kinds are
    // not counted.
    int n = 0;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            if (a->m_kind == 14 && a->m_changed) ++n;
    return n;
}

int CountUnnamedTitles(int n) {
    if (!JobHostInstalled()) return 0;
    // seen counts lines of every kind, and n limits it: with n = 3 and the kinds 14, 2, 14, 14 the
    // fourth line is not looked at.
    int count = 0, seen = 0;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next) {
        e->RenumberLines();
        // seen runs on across events. Once it reaches n, later events are still renumbered but
        // none of their lines is examined.
        for (CJobAction* a = e->m_firstLine; a && seen < n; a = a->m_next, ++seen)
            if (a->m_kind == 14 && !a->m_sourceName1[0]) ++count;
    }
    return count;
}
