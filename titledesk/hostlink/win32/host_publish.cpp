// Publishing the program's titles to the editing host: each title rendered to a
// still file and read back, its thumbnail shrunk to the host's size, all packed
// into the shared block, and the host told.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "app/win32/app_state.h"
#include "app/win32/titler_app.h"
#include "frame/core/frame_layout_rules.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_painting.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "hostlink/core/host_block.h"
#include "hostlink/core/title_records.h"
#include "hostlink/win32/host_link.h"
#include "job/job_host.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "job/job_records.h"
#include "jobfile/win32/job_file_dialog.h"
#include "koval32.h"
#include "tundra32.h"
#include "views/win32/frame/engine_services.h"

namespace enp = EditorNotifyProtocol;

// Held from the start of PublishToHost until its work is over, so a call that arrives while the
// host or the engine is being messaged returns 0 at once.
int32_t g_bPublishing = 0;
char g_szLastRenderedFile[260];
char g_szLastAnimationFile[260];

namespace {

int hostType() { return theAppState.m_nHostType; }

// The still file's variant number: 1 for host types 5, 8, 11 and 14, else 2.
int stillVariant() {
    const int h = hostType();
    return h == 5 || h == 8 || h == 11 || h == 14 ? 1 : 2;
}

// Travels by address as the LPARAM of command 900. Both it and the path it points to sit on the
// caller's stack, so they are valid only while that command is being handled.
struct PageSaveRequest {
    const char* path;
    int32_t kind;
};

// What one title carries into the block besides its line: the shrunk thumbnail and
// the rendered still, both global blocks freed once written.
struct PublishedParts {
    HGLOBAL thumbnail = nullptr;
    HGLOBAL rendered = nullptr;
};
// Keyed by the line's address: renderTitle and ReadFileToGlobal fill it, describe reads it, and
// freeParts empties it at the end of each publish.
std::map<CJobAction*, PublishedParts> g_parts;

// Must wait until the last title is packed and its LineSource unlocked, because the pointers
// describe hands out lead straight into these blocks.
void freeParts() {
    for (auto& p : g_parts) {
        if (p.second.thumbnail) ::GlobalFree(p.second.thumbnail);
        if (p.second.rendered) ::GlobalFree(p.second.rendered);
    }
    g_parts.clear();
}

// The items are addressed by command id, so their position in the first submenu doesn't matter. A
// frame without a menu is left alone.
void enableMenuItems(CMainFrame* frame, bool enable) {
    CMenu* menu = frame->GetMenu();
    CMenu* first = menu ? menu->GetSubMenu(0) : nullptr;
    if (!first) return;
    const UINT flags = MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED);
    first->EnableMenuItem(103, flags);
    first->EnableMenuItem(100, flags);
}

void switchMode(int mode) {
    if (CTitlerApp* app = static_cast<CTitlerApp*>(AfxGetApp())) app->SwitchMode(mode, 0);
    else theAppState.m_nMode = mode;
}


// The rendered still converted into an image file (host type 20's ".TGA").
int stillToImageFile(const char* still, const char* path) {
    ImageSourceRecord s;
    ImageTargetRecord t;
    // Zeroed first so that the fields not set below reach the converter as 0.
    std::memset(&s, 0, sizeof s);
    std::memset(&t, 0, sizeof t);
    s.form = t.form = KV_FORM_TAG;
    std::snprintf(s.path, sizeof s.path, "%s", still);
    std::snprintf(t.path, sizeof t.path, "%s", path);
    t.bitsPerPixel = 32;
    return kvConvert(&s, &t);
}

// The line as the record routines see it; global blocks stay locked until unlock().
struct LineSource {
    TitleSource source;
    // Slot 0 holds the thumbnail and slot 1 the still. A handle is stored only when its lock
    // succeeded, so unlock() releases exactly what was locked.
    HGLOBAL locked[2] = {};
    // There is no destructor to do this, so every describe() needs its own unlock(). The slots are
    // cleared, which makes a second call harmless.
    void unlock() {
        for (HGLOBAL& g : locked)
            if (g) {
                ::GlobalUnlock(g);
                g = nullptr;
            }
    }
};

// Gathers the line's blocks with their sizes, 0 for an absent one, and adds the thumbnail and
// still if renderTitle has stored them. Used twice per title, first to size the shared block and
// then to fill it.
void describe(CJobAction* line, LineSource* out) {
    TitleSource& s = out->source;
    s = TitleSource{};
    s.hostValue = uint32_t(line->m_reserved1);
    s.page = line->m_mainBlock;
    s.pageSize = line->m_mainBlock ? JobHeapSize(line->m_mainBlock) : 0;
    s.block1 = line->m_secondBlock;
    s.block1Size = line->m_secondBlock ? JobHeapSize(line->m_secondBlock) : 0;
    s.block2 = line->m_thirdBlock;
    s.block2Size = line->m_thirdBlock ? JobHeapSize(line->m_thirdBlock) : 0;
    // The text part as the line keeps it: a zero-ended text inside its block.
    if (const char* text = static_cast<const char*>(line->m_pageName))
        if (std::memchr(text, 0, JobHeapSize(text))) s.text = text;
    s.newTitleRoom = hostType() == 10 && g_bNewTitle;
    auto it = g_parts.find(line);
    if (it == g_parts.end()) return;
    if (HGLOBAL g = it->second.thumbnail) {
        s.thumbnail = ::GlobalLock(g);
        // GlobalSize may report more than was asked for at allocation, so this can exceed the true
        // length of the data. The sizing and packing passes both read it here and so agree.
        s.thumbnailSize = s.thumbnail ? ::GlobalSize(g) : 0;
        if (s.thumbnail) out->locked[0] = g;
    }
    if (HGLOBAL g = it->second.rendered) {
        s.rendered = ::GlobalLock(g);
        s.renderedSize = s.rendered ? ::GlobalSize(g) : 0;
        if (s.rendered) out->locked[1] = g;
    }
}

// Meaningful only after renderTitle, since the thumbnail and the still count towards the length.
// The line must then stay unchanged until it is packed, or the block made from the sum no longer
// fits it.
uint64_t dataLength(CJobAction* line) {
    LineSource ls;
    describe(line, &ls);
    const uint64_t n = TitleDataLength(ls.source);
    ls.unlock();
    return n;
}

// Gives 0 both for a line without a main block and when the engine offers no getEventType entry.
int titleTypeOf(CJobAction* line) {
    if (!line->m_mainBlock) return 0;
    auto get = EngineEntries().getEventType;
    return get ? get(line->m_mainBlock) : 0;
}

// Animation titles are rendered to a still and read back for these host types
// alike (19 and 20 both render and read, as 5, 11, 15, 18 and 21 do).
bool rendersAnimationStill(int h) {
    return h == 5 || h == 11 || h == 15 || h == 18 || h == 19 || h == 20 || h == 21;
}

// Takes one of three routes: the seam if one is installed, a direct call of the engine's message
// procedure, or the link engine, where 997 goes ahead of 900. If the procedure is missing nothing
// is rendered, and the caller notices because the still file isn't there.
void renderCommand(CJobAction* line, const char* path, int variant, bool throughProc) {
    if (g_hostLinkSeams.renderTitle) {
        g_hostLinkSeams.renderTitle(line, path, variant, throughProc);
        return;
    }
    PageSaveRequest request{path, variant};
    if (throughProc) {
        if (auto proc = EngineEntries().messageProc) proc(nullptr, WM_COMMAND, 900, intptr_t(&request));
        return;
    }
    LinkEngineCommand(997, -3);
    LinkEngineCommand(900, LPARAM(&request));
}

// The title's file name for host type 11's animation: the first received name, or
// its index in the job followed by ".QCG".
void animationPath(CMainFrame* frame, int index, char* out, size_t size) {
    // With no received name and index 3 the buffer first holds "3.QCG", and the extension is then
    // replaced with ".KAF".
    const char* first = frame->ReceivedFileName(0);
    if (first) std::snprintf(out, size, "%s", first);
    else std::snprintf(out, size, "%d.QCG", index);
    ReplaceExtension(out, size, ".KAF");
}

// Renders one title for the host and reads the still back.
void renderTitle(CMainFrame* frame, CJobAction* line, int index, int32_t* type) {
    // Set for as long as this line is being rendered and read back, and put back to null before
    // the thumbnail is made.
    CallbackTargetLine = line;
    const int host = hostType();
    int t = titleTypeOf(line);
    // A type outside 0 to 5, say -1, is reset to 0 on the page itself and read again, so the value
    // reported to the caller is what the page now holds.
    if (t < 0 || t > 5) {
        SetPageEventType(line, 0);
        t = titleTypeOf(line);
    }
    *type = t;
    char still[260];
    MakeTempImageName(still);
    const bool animation = t == 4;
    // An animation on a host type outside the list gets no still, only a thumbnail. Otherwise the
    // temporary file is deleted first, so that finding it afterwards proves this render wrote it.
    if (!animation || rendersAnimationStill(host)) {
        ::DeleteFileA(still);
        // Host type 11 gets the animation file as well as the still. It has to be made here, while
        // the page still has type 4.
        if (host == 11 && animation) {
            char kaf[260];
            animationPath(frame, index, kaf, sizeof kaf);
            std::snprintf(g_szLastAnimationFile, sizeof g_szLastAnimationFile, "%s", kaf);
            PageSaveRequest request{kaf, stillVariant()};
            if (!g_hostLinkSeams.renderTitle) LinkEngineCommand(900, LPARAM(&request));
            else g_hostLinkSeams.renderTitle(line, kaf, stillVariant(), true);
        }
        // The page poses as type 0 while its still is made and gets type 4 back right after. The
        // caller's type was stored earlier and stays 4.
        if (animation) SetPageEventType(line, 0);
        // Other host types send animations through the message procedure and the rest through the
        // link engine. Host type 11 ignores the title type and goes by whether the link engine
        // runs.
        if (host != 11) renderCommand(line, still, stillVariant(), animation);
        else renderCommand(line, still, stillVariant(), !LinkEngineRuns());
        if (animation) SetPageEventType(line, 4);
        std::snprintf(g_szLastRenderedFile, sizeof g_szLastRenderedFile, "%s", still);
        // Host type 20 also gets an image file named after the title: a source name "A.QCG" leads
        // to "A.TGA". In the other branch host type 15 overwrites the title's name with the first
        // received one, while the rest only fill in an empty name.
        if (host == 20 && !animation) {
            if (!line->m_sourceName1[0])
                if (const char* first = frame->ReceivedFileName(0))
                    std::snprintf(line->m_sourceName1, sizeof line->m_sourceName1, "%s", first);
            if (line->m_sourceName1[0]) {
                char tga[260];
                std::snprintf(tga, sizeof tga, "%s", line->m_sourceName1);
                ReplaceExtension(tga, sizeof tga, ".TGA");
                stillToImageFile(still, tga);
            }
        } else if (host == 15 || !line->m_sourceName1[0])
            if (const char* first = frame->ReceivedFileName(0))
                std::snprintf(line->m_sourceName1, sizeof line->m_sourceName1, "%s", first);
    }
    // The reference stays good although ReadFileToGlobal looks up the same map below, because
    // std::map doesn't move its elements on insertion.
    PublishedParts& parts = g_parts[line];
    if (!animation || rendersAnimationStill(host)) {
        // A missing still is reported but doesn't stop the publish; the title goes on without a
        // newly read still.
        if (::GetFileAttributesA(still) == INVALID_FILE_ATTRIBUTES) {
            char text[300];
            std::snprintf(text, sizeof text, "Can't access the file %s", still);
            TundraMessageBox(frame->m_hWnd, MB_OK, 0, theAppState.m_szProduct, text);
        } else {
            frame->ReadFileToGlobal(still, line);
        }
    }
    CallbackTargetLine = nullptr;
    if (line->m_image) {
        // Frees the thumbnail of an earlier render of the same line before its handle is
        // overwritten. The new one may be null, and describe then leaves the thumbnail out.
        if (parts.thumbnail) ::GlobalFree(parts.thumbnail);
        parts.thumbnail = ShrinkDibThumbnail(line->m_image, frame->m_nThumbWidth, frame->m_nThumbHeight,
                                          frame->m_nThumbBits);
    }
}

// Creates the named block for the host at its full size. A block past 32-bit
// offsets, or a mapping of that name the host made smaller, cannot be used.
HANDLE createBlock(const char* name, uint64_t size, uint8_t** view) {
    *view = nullptr;
    // The size is passed as a single DWORD, so a larger value would be cut: 0x100000010 would ask
    // for just 0x10 bytes.
    if (size == 0 || size > 0xFFFFFFFFu) return nullptr;
    ::SetLastError(0);
    HANDLE mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(size), name);
    if (!mapping) return nullptr;
    // Has to be read before MapViewOfFile, which may set the last error itself.
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    auto* p = static_cast<uint8_t*>(::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    // Opening an existing mapping ignores the requested size, so the real extent is taken from the
    // view. If 5000 bytes are needed and the host's mapping has one 4096-byte page, the block is
    // refused; a new one of 5000 bytes spans two such pages and passes.
    MEMORY_BASIC_INFORMATION info{};
    if (!p || !::VirtualQuery(p, &info, sizeof info) || info.RegionSize < size) {
        if (p) ::UnmapViewOfFile(p);
        ::CloseHandle(mapping);
        return nullptr;
    }
    // New pages backed by the paging file start as zeros, but a mapping that already existed may
    // hold earlier contents.
    if (existed) std::memset(p, 0, size_t(size));
    *view = p;
    // The caller now owns both the handle and the view and must release each.
    return mapping;
}

// In mode 1 only the taken title's event qualifies, and with no taken title none does. In other
// modes one changed line of kind 14 is enough, unless all titles are wanted.
bool selectedEvent(CJobEvent* e, int mode, CJobEvent* current, bool all) {
    if (mode == 1) return e == current;
    if (all) return true;
    for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
        if (a->m_kind == 14 && a->m_changed) return true;
    return false;
}

// Applied within an event that selectedEvent accepted. Host type 5 with a take file name therefore
// sends every kind 14 line of such an event, changed or not.
bool selectedLine(CJobAction* a, int mode, CJobAction* take, bool all) {
    if (a->m_kind != 14) return false;
    if (mode == 1) return a == take;
    return all || a->m_changed || (hostType() == 5 && g_szTakeFileName[0]);
}

}  // namespace

// Returns a new global block that the caller must free, or null on failure. The source block is
// not freed here.
HGLOBAL ShrinkDibThumbnail(void* source, int width, int height, int bits) {
    HGLOBAL out = nullptr;
    ImageSourceRecord s;
    ImageTargetRecord t;
    std::memset(&s, 0, sizeof s);
    std::memset(&t, 0, sizeof t);
    s.form = t.form = KV_FORM_TAG;
    t.width = uint16_t(width);
    t.rows = uint16_t(height);
    t.bitsPerPixel = uint16_t(bits);
    // The record fields take 32-bit values, so both addresses are pinned and the pins passed
    // instead. A pin of 0 counts as failure: the conversion is skipped, and the other pin is still
    // released.
    const uint32_t in = kvPinPointer(source), outHandle = kvPinPointer(&out);
    s.globalBlock = in;
    t.globalOut = outHandle;
    const int r = in && outHandle ? kvConvert(&s, &t) : KV_ERR_ARGUMENT;
    if (outHandle) kvUnpinPointer(outHandle);
    if (in) kvUnpinPointer(in);
    // The converter may have stored a block before it failed. Freeing it here means callers see
    // either a complete result or null.
    if (r != KV_OK && out) {
        ::GlobalFree(out);
        out = nullptr;
    }
    return out;
}

// On success the block goes into g_parts, which owns it from then on, and the result is 1. On
// failure the user sees a message, the result is 0 and an earlier still of the title is kept.
int CMainFrame::ReadFileToGlobal(const char* path, CJobAction* title) {
    HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HGLOBAL block = nullptr;
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size{};
        // Staying below 2 GiB keeps the cast to DWORD exact in the read below.
        if (::GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < (int64_t(1) << 31)) {
            // An empty file gets a block of one byte, because a movable block of size 0 can't be
            // locked. The read of 0 bytes then succeeds.
            block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size.QuadPart ? size.QuadPart : 1));
            void* p = block ? ::GlobalLock(block) : nullptr;
            DWORD got = 0;
            // A short read counts as failure, so a partly filled still is never stored.
            const bool ok = p && ::ReadFile(file, p, DWORD(size.QuadPart), &got, nullptr) && got == size.QuadPart;
            if (p) ::GlobalUnlock(block);
            if (!ok && block) {
                ::GlobalFree(block);
                block = nullptr;
            }
        }
        ::CloseHandle(file);
    }
    if (!block) {
        char text[300];
        std::snprintf(text, sizeof text, "Can't open the file %s", path);
        TundraMessageBox(m_hWnd, MB_OK, 0, theAppState.m_szProduct, text);
        return 0;
    }
    PublishedParts& parts = g_parts[title];
    if (parts.rendered) ::GlobalFree(parts.rendered);
    parts.rendered = block;
    return 1;
}

// Returns 1 when publishing may go on and 0 when it must stop. Names are looked for in the
// received list as soon as the send returns, so the host has to deliver them while handling the
// message.
int CMainFrame::RequestHostFileNames(int count, int mode) {
    const int host = hostType();
    auto askHost = [&](const char* trace, WPARAM code, LPARAM arg) {
        return SendHostMessage(m_hHostWindow, code, arg, trace);
    };
    if (host == 5) {
        if (mode != 1) {
            if (HaveReceivedFileList()) return 1;
            askHost("S QCG_NEW_FILE_EXT \n", enp::QCG_NEW_FILE_EXT, count);
            return ReceivedFileName(0) ? 1 : 0;
        }
        // Built from pointer and length because a plain C string would stop at the first zero
        // byte. The copy must be made before the list is freed below.
        std::string old(g_pszReceivedFileName ? g_pszReceivedFileName : "", g_nReceivedFileNameSize);
        const bool hadOld = HaveReceivedFileList();
        FreeReceivedFileList();
        askHost("S QCG_TAKE_FILE_EXT \n", enp::QCG_TAKE_FILE_EXT, 1);
        const char* name = ReceivedFileName(0);
        // The name is copied before the old list is put back. After that the pointer is only
        // tested for null, not read.
        if (name) std::snprintf(g_szTakeFileName, sizeof g_szTakeFileName, "%s", name);
        if (hadOld) SetReceivedFileBlock(old);
        else FreeReceivedFileList();
        return name ? 1 : 0;
    }
    if (host == 15) {
        // With no names needed there is nothing to ask, but a Save As prompts even then.
        // Cancelling the prompt stops the publish.
        if (count == 0 && !g_bSaveAsRequested) return 1;
        char path[MAX_PATH] = {};
        if (!PromptQcgFileName(path)) return 0;
        SetReceivedFileList(path, std::strlen(path));
        // A Save As empties the name on every line, so that the newly chosen name is filled in
        // while the titles are published.
        if (g_bSaveAsRequested && JobHostInstalled())
            for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
                for (CJobAction* a = e->m_firstLine; a; a = a->m_next) a->m_sourceName1[0] = 0;
        return 1;
    }
    if (host == 18 && g_bNewTitle) return 1;
    if (host == 11 || host == 12 || host == 14 || host == 18 || host == 19 || host == 21 || host == 22) {
        // A list already held is reused, except that host type 22 is asked again during a Save As.
        if (HaveReceivedFileList() && (host != 22 || !g_bSaveAsRequested)) return 1;
        // Host type 11 is sent this window's handle instead of a count, and the publish ends here.
        // A later call, once a list has been received, passes the test above.
        if (host == 11) {
            askHost("S QCG_NEW_FILE_EXT\n", enp::QCG_NEW_FILE_EXT, LPARAM(m_hWnd));
            return 0;
        }
        askHost("S QCG_NEW_FILE_EXT \n", enp::QCG_NEW_FILE_EXT, count);
        const char* first = ReceivedFileName(0);
        if (first) {
            // The answer "*" is not used as a file name: the first layout line is marked changed,
            // the list is dropped and this publish stops.
            if (host == 22 && std::strcmp(first, "*") == 0) {
                if (CJobAction* line = FirstLayoutLine(JobHostInstalled() ? Job().FirstEvent() : nullptr))
                    line->m_changed = 1;
                FreeReceivedFileList();
                return 0;
            }
            return 1;
        }
        // No name came back, but every title already has one, so host type 22 can go on.
        if (host == 22 && CountUnnamedTitles(JobCountLines()) == 0) {
            theAppState.m_bUntitled = 0;
            return 1;
        }
        return 0;
    }
    // Host types not handled above, such as 6, 10 and 20, need no names beforehand.
    return 1;
}

// A nonzero result tells PublishToHost that the host was served, and it then drops the untitled
// state and the change marks. Mode 1 returns 0, so taking a title leaves those as they are.
int CMainFrame::NotifyHostTitles(int mode, uint8_t* block, const int32_t* types, int count, CJobEvent* current) {
    const int host = hostType();
    auto exportTitle = [&]() {
        // Without an installed export routine the result is 0, and the host types that rely on it
        // count as not served.
        return g_hostLinkSeams.exportQcgTitle ? g_hostLinkSeams.exportQcgTitle(this, mode, block, types, count) : 0;
    };
    if (mode == 1) {
        if (host == 5) exportTitle();
        SendHostMessage(m_hHostWindow, enp::QCG_TAKE, 1, "S QCG_TAKE\n");
        return 0;
    }
    const WPARAM code = current ? enp::QCG_TAKE : enp::QCG_SAVE;
    const LPARAM arg = count & 0xFFFF;
    switch (host) {
    case 5: case 11: case 12: case 14: case 15: case 19: case 20: case 21: case 22: return exportTitle();
    case 10:
        if (!g_bNewTitle) {
            SendHostMessage(m_hHostWindow, code, arg, "S QCG_SAVE\n");
            return 1;
        }
        if (exportTitle()) {
            SendHostMessage(m_hHostWindow, code, arg, "S QCG_SAVE\n");
            return 1;
        }
        // The packing loop has already cleared the marks by now. After a failed export they are
        // set again on the first event and its first line, so that the title still counts as
        // unsaved.
        if (JobHostInstalled())
            if (CJobEvent* first = Job().FirstEvent()) {
                first->m_savePending = 1;
                if (first->m_firstLine) first->m_firstLine->m_changed = 1;
            }
        return count == 0 ? 1 : 0;
    case 18: {
        const int r = exportTitle();
        if (g_bNewTitle && r) SendHostMessage(m_hHostWindow, code, arg, "S QCG_SAVE / QCG_TAKE\n");
        else if (JobHostInstalled() && Job().FirstEvent()) Job().FirstEvent()->m_savePending = 1;
        return r;
    }
    default: SendHostMessage(m_hHostWindow, code, arg, "S QCG_SAVE\n"); return 1;
    }
}

// Mode 1 sends the taken title, mode 2 on host type 11 sends every title, and otherwise the
// changed ones go. Titles are rendered first, which gives the total size, then packed into a block
// of that size, and only then is the host told. Returns 0 when it stops early and 1 when it
// reaches the end, even if no block could be made.
int CMainFrame::PublishToHost(int mode) {
    if (g_bPublishing) return 0;  // 1
    g_bPublishing = 1;
    enableMenuItems(this, false);
    const int host = hostType();
    // Every return enables the two menu items again.
    auto leave = [&](bool) {
        // The guard has to be dropped along with the menu change, or every later publish would be
        // turned away at the first test.
        g_bPublishing = 0;
        enableMenuItems(this, true);
        return 0;
    };
    if (!m_hHostWindow || !::IsWindow(m_hHostWindow)) {  // 2
        // With no live host window, this window announces itself to all and falls back on command
        // 104. That is posted, not sent, so it runs after this call has returned and released the
        // guard.
        SendHostMessageToAll(enp::QCG_HANDLE, LPARAM(m_hWnd), "S QCG_HANDLE\n");
        TraceLine("P WM_COMMAND -> Q_FILE_SAVEAS\n");
        ::PostMessageA(m_hWnd, WM_COMMAND, 104, 0);
        return leave(true);
    }
    CJobAction* take = FrameTakePage();  // 3
    // Saved before host type 11 and the mode 2 step below change the mode; the end of the publish
    // restores it.
    const int savedMode = theAppState.m_nMode;
    if (host == 11) {
        switchMode(0);
        const char* first = ReceivedFileName(0);
        if (take && first && std::strcmp(first, take->m_sourceName1) != 0) {
            std::snprintf(take->m_sourceName1, sizeof take->m_sourceName1, "%s", first);
            g_bTitleNameChanged = 1;
        }
    }
    if (theAppState.m_nMode == 2) {  // 4
        FxDialogCommand(WM_COMMAND, 999, 1);
        theAppState.m_nMode = 0;
    }
    // Without the link engine the first event and the effects libraries are set up here, and
    // command 999 goes straight to the message procedure.
    if (!LinkEngineRuns()) {
        MakeFirstEvent();
        if (g_pfnInitEffectsLibraries) g_pfnInitEffectsLibraries();
        if (auto proc = EngineEntries().messageProc) proc(nullptr, WM_COMMAND, 999, 1);
    } else {
        LinkEngineCommand(999, 1);
    }
    // Read again because the steps above can create the first event and so change what is current.
    take = FrameTakePage();
    const bool allTitles = mode == 2 && host == 11;
    // Modes 1 and 2 count as one title, so they don't end in the "No Changes Found!" message.
    const int count = mode == 1 || mode == 2 ? 1 : ::CountChangedLayouts();  // 5
    int names = CountUnnamedTitles(JobCountLines() - 1);
    if (mode == 1 || (host == 22 && g_bSaveAsRequested)) names = count;
    if (!(mode == 1 && host != 5) && !RequestHostFileNames(names, mode)) return leave(false);  // 6
    // Nothing changed and no names held: the publish ends silently. Host type 6 goes on to the
    // message below instead.
    if (!HaveReceivedFileList() && host != 6 && count == 0) return leave(true);  // 7
    if (count == 0 && mode != 1 && !allTitles) {  // 8
        theAppState.m_nMode = savedMode;
        char text[260];
        if (TundraLoadString(nullptr, 22077, text, sizeof text) <= 0)
            std::snprintf(text, sizeof text, "%s", "No Changes Found!");
        TundraMessageBox(m_hWnd, MB_OK | MB_ICONEXCLAMATION, 0, theAppState.m_szProduct, text);
        return leave(false);
    }
    // 9-10: the titles selected, rendered and read back, in job order.
    CJobEvent* current = take ? take->m_event : nullptr;
    // The two vectors run in parallel: types[i] belongs to titles[i], and the writer and the
    // notification rely on that.
    std::vector<CJobAction*> titles;
    std::vector<int32_t> types;
    uint64_t data = 0;
    const int events = JobHostInstalled() ? JobCountEvents() : 0;
    const int changed = ::CountChangedLayouts();
    bool began = false;
    int e = 0;
    for (CJobEvent* ev = JobHostInstalled() ? Job().FirstEvent() : nullptr; ev && e < events; ev = ev->m_next, ++e) {
        // Sent once, before the first title file is rendered.
        if (!began) {
            SendHostMessage(m_hHostWindow, enp::QCG_FILEACCESS_BEGIN, 0, "S QCG_FILEACCESS_BEGIN\n");
            began = true;
        }
        if (!selectedEvent(ev, mode, current, allTitles)) continue;
        if (!FirstLayoutLine(ev)) break;
        for (CJobAction* a = ev->m_firstLine; a; a = a->m_next) {
            if (!selectedLine(a, mode, take, allTitles)) continue;
            if (theAppState.m_nMode != 0 && changed > 1) LinkEngineCommand(997, -3);
            int32_t type = 0;
            renderTitle(this, a, int(titles.size()), &type);
            titles.push_back(a);
            types.push_back(PublishedTitleType(type, g_nTitleTypeLimit));
            // Added after rendering, so the thumbnail and the still are included in the total.
            data += dataLength(a);
            if (mode != 1 && ((host != 6 && host != 15) || (host == 22 && theAppState.m_bUntitled)) &&
                !a->m_sourceName1[0])
                if (const char* next = ReceivedFileName(int(titles.size()) - 1))
                    std::snprintf(a->m_sourceName1, sizeof a->m_sourceName1, "%s", next);
        }
    }
    const uint32_t n = uint32_t(titles.size());
    // 11: the block, at its full size or not at all.
    uint8_t* view = nullptr;
    HANDLE mapping = createBlock(host == 1 ? "HALDEN_NOTIFY" : "EDITOR_NOTIFY", HostLinkBlockSize(n, data), &view);
    bool served = false;
    if (view) {
        // The cast to size_t loses nothing, since createBlock has refused sizes beyond 32 bits.
        HostLinkBlockWriter writer(view, size_t(HostLinkBlockSize(n, data)), n);
        NameListBuilder list;
        const bool keepNames = mode != 1 && host != 6;
        bool packed = true;
        for (uint32_t i = 0; i < n && packed; ++i) {  // 12
            CJobAction* a = titles[i];
            if (keepNames) {
                if (!a->m_sourceName1[0])
                    if (const char* first = ReceivedFileName(0))
                        std::snprintf(a->m_sourceName1, sizeof a->m_sourceName1, "%s", first);
                list.Append(a->m_sourceName1);
            }
            LineSource ls;
            describe(a, &ls);
            packed = writer.Add(ls.source, types[i]);
            ls.unlock();
            if (mode != 1) {
                a->m_changed = 0;
                if (a->m_event) a->m_event->m_savePending = 0;
            }
        }
        // The writer has finished with the blocks, so they can go before the host is told; the
        // host is served from the shared view alone.
        freeParts();
        // The received list now has one name per packed title, in block order.
        if (keepNames && packed) SetReceivedFileBlock(list.Finish());  // 13
        ::SetCursor(theAppState.m_hWaitCursor);
        m_nHostTitleCount = int32_t(n);
        // The host must open the block during this call: the view and handle are released right
        // afterwards, and a named mapping disappears with its last handle.
        if (packed && n != 0) {  // 14
            served = NotifyHostTitles(mode, view, types.data(), int(n), mode == 1 ? current : nullptr) != 0;
            if (served) {
                theAppState.m_bUntitled = 0;
                // Host types 5, 11, 15 and 22 keep their list. For 11, the next
                // RequestHostFileNames then returns at once.
                if (host != 5 && host != 11 && host != 15 && host != 22) FreeReceivedFileList();
            }
        }
        ::UnmapViewOfFile(view);  // 15
        ::CloseHandle(mapping);
        ::SetCursor(theAppState.m_hArrowCursor);
        if (served && host == 11) m_bPublishedToHost = 1;
    } else {
        // Without a block the host isn't told of any titles, but the rendered parts must still be
        // freed.
        freeParts();
    }
    if (take) {  // 16
        const bool quiet = host == 5 || host == 11 || host == 12 || host == 14 || host == 15 || host == 18 ||
                           host == 19 || host == 21 || host == 22;
        if (mode != 1 && !quiet) LinkEngineCommand(997, -3);
    }
    g_bPublishing = 0;  // 17
    enableMenuItems(this, true);
    // The marks go only after the host was served, so a failed publish doesn't clear them here.
    if (served && mode != 1) ::ClearChangeMarks(this);
    theAppState.m_nMode = savedMode;
    SendHostMessage(m_hHostWindow, enp::QCG_FILEACCESS_END, 0, "S QCG_FILEACCESS_END\n");
    return 1;
}
