// The title files the frame writes: a line's QCG or CGR beside its rendered still,
// the QCG files of a shared block for the editing host (named by host type, the
// names then sent to the host), and the two export commands of the File menu.
// Every title file is written beside its destination and moved over it only when
// complete, so a failed write leaves the earlier file as it was.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "cg_engine.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_painting.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/title_export.h"
#include "hostlink/core/host_protocol.h"
#include "hostlink/core/title_export.h"
#include "hostlink/win32/host_link.h"
#include "job/job_action.h"
#include "job/job_records.h"
#include "jobfile/win32/job_file_dialog.h"
#include "jobfile/win32/job_file_ops.h"
#include "koval32.h"
#include "online/online_files.h"
#include "tundra32_files.h"
#include "views/win32/frame/engine_services.h"

BOOL (*g_pfnTitleFileWrite)(HANDLE file, const void* data, DWORD size) = nullptr;
// The line whose export is running, null at other times. ExportTitleCommand sets it before the
// page engine's render and clears it at the end.
CJobAction* g_pExportingLine = nullptr;

namespace {

int hostType() { return theAppState.m_nHostType; }

// The link library's record readers, by ordinal.
struct RelayEntries {
    // A null pointer means the library or that ordinal is absent; callers test each entry before
    // use and fall back to zeros.
    int(__stdcall* exGetRecordData)(const void*, char*, char*, uint16_t, HGLOBAL*, uint16_t*, uint16_t*, uint16_t*,
                                    uint16_t*, uint16_t*) = nullptr;  // 1
    int(__stdcall* getCrawlPos)(const void*) = nullptr;                    // 5
    int(__stdcall* getCrawlPosEx)(const uint8_t*, const uint8_t*) = nullptr;  // 6
};
// Loaded once, at the first call, and kept for the life of the process. A failed load is kept as
// well, so a library that turns up later is not picked up.
const RelayEntries& relay() {
    static RelayEntries e = [] {
        RelayEntries r;
        HMODULE m = ::GetModuleHandleA("relaylib.dll");
        if (!m) m = ::LoadLibraryA("relaylib.dll");
        if (!m) return r;
        r.exGetRecordData = reinterpret_cast<decltype(r.exGetRecordData)>(::GetProcAddress(m, MAKEINTRESOURCEA(1)));
        r.getCrawlPos = reinterpret_cast<decltype(r.getCrawlPos)>(::GetProcAddress(m, MAKEINTRESOURCEA(5)));
        r.getCrawlPosEx = reinterpret_cast<decltype(r.getCrawlPosEx)>(::GetProcAddress(m, MAKEINTRESOURCEA(6)));
        return r;
    }();
    return e;
}

// All or nothing: on any failure out is empty and the answer false, while an empty file is a
// success with an empty vector.
bool readWholeFile(const std::string& path, std::vector<uint8_t>* out) {
    out->clear();
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = ::GetFileSizeEx(f, &size) && size.QuadPart >= 0 && size.QuadPart < (int64_t(1) << 31);
    if (ok) {
        out->resize(size_t(size.QuadPart));
        DWORD got = 0;
        ok = out->empty() || (::ReadFile(f, out->data(), DWORD(out->size()), &got, nullptr) && got == out->size());
    }
    ::CloseHandle(f);
    if (!ok) out->clear();
    return ok;
}

bool fileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

BOOL writeChunk(HANDLE file, const void* data, DWORD size) {
    if (g_pfnTitleFileWrite) return g_pfnTitleFileWrite(file, data, size);
    DWORD done = 0;
    return ::WriteFile(file, data, size, &done, nullptr) && done == size;
}

// A sink over an open file, in chunks, through the write seam.
class FileSink final : public ByteSink {
public:
    explicit FileSink(HANDLE file) : m_file(file) {}
    bool Write(const void* data, size_t size) override {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        while (size) {
            // Chunks of at most 65536 bytes: 150000 bytes go out as 65536, 65536 and 18928. Size 0
            // writes nothing and succeeds.
            const DWORD n = DWORD(size < 65536 ? size : 65536);
            if (!writeChunk(m_file, p, n)) return false;
            p += n;
            size -= n;
        }
        return true;
    }

private:
    HANDLE m_file;
};

// Writes a title file through fill beside the path and moves it over the path.
template <class Fill>
bool writeReplacing(const std::string& path, Fill fill) {
    // The temporary file sits in the destination's folder, so the move stays on one volume;
    // without MOVEFILE_COPY_ALLOWED a move across volumes would fail.
    const std::string temp = path + ".tmp";
    HANDLE f = ::CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    FileSink sink(f);
    const bool written = fill(sink);
    // The handle is closed even when fill failed, and before the move: while it is open, the
    // temporary file can be neither moved nor deleted.
    const bool closed = ::CloseHandle(f) != 0;
    if (!written || !closed || !::MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFileA(temp.c_str());
        return false;
    }
    return true;
}

// The line's source image as the thumbnail of the title files: a packed DIB of
// 136 x 102 pixels at 24 bits in a new global block (null when it cannot be made).
HGLOBAL makeThumbnail(JobBlock source) {
    return source ? ShrinkDibThumbnail(source, 136, 102, 24) : nullptr;
}

size_t heapSize(const void* block) { return block ? JobHeapSize(block) : 0; }

// One line's record for a title file; false when the rendered still cannot be read.
bool lineRecord(CJobAction* line, const std::string& still, std::vector<uint8_t>* record, uint32_t* type,
                uint32_t* crawl) {
    std::vector<uint8_t> rendered;
    // The still is part of the record, so an unreadable one ends the export; an empty one is
    // passed on as null with size 0.
    if (!readWholeFile(still, &rendered)) return false;
    auto* page = static_cast<LAYOUT_REC*>(const_cast<void*>(line->PageForEngine()));
    *type = page ? uint32_t(CgGetEventType(page)) : 0;
    *crawl = 0;
    // Only a title of type 2 with a page block gets a crawl position, worked out from the page and
    // the rendered still together; without the library it stays 0.
    if (*type == 2 && line->m_mainBlock && relay().getCrawlPosEx)
        *crawl = uint32_t(relay().getCrawlPosEx(static_cast<const uint8_t*>(line->m_mainBlock),
                                                rendered.empty() ? nullptr : rendered.data()));
    HGLOBAL thumb = makeThumbnail(line->m_image);
    const void* thumbBytes = thumb ? ::GlobalLock(thumb) : nullptr;
    // The parts only point at the line's blocks, the locked thumbnail and the still read above, so
    // the thumbnail is unlocked and freed only after BuildTitleFileRecord is done with them.
    TitleFileParts p;
    p.page = line->m_mainBlock;
    p.pageSize = heapSize(line->m_mainBlock);
    p.blockA = line->m_secondBlock;
    p.blockASize = heapSize(line->m_secondBlock);
    p.blockB = line->m_thirdBlock;
    p.blockBSize = heapSize(line->m_thirdBlock);
    p.thumbnail = thumbBytes;
    p.thumbnailSize = thumbBytes ? ::GlobalSize(thumb) : 0;
    p.blockC = line->m_pageName;
    p.blockCSize = heapSize(line->m_pageName);
    p.rendered = rendered.empty() ? nullptr : rendered.data();
    p.renderedSize = rendered.size();
    const bool ok = BuildTitleFileRecord(p, *type, record);
    if (thumb) {
        ::GlobalUnlock(thumb);
        ::GlobalFree(thumb);
    }
    return ok;
}

uint32_t lineDuration(CJobAction* line) {
    auto* page = static_cast<LAYOUT_REC*>(const_cast<void*>(line->PageForEngine()));
    return page ? uint32_t(int32_t(CgGetEventSpeed(page))) : 0;
}

bool promptName(void*, std::string* name) {
    char path[MAX_PATH] = {};
    if (!PromptQcgFileName(path)) return false;
    *name = path;
    return true;
}

std::string programDir() {
    std::string p = theAppState.m_szProgramFile;
    const size_t slash = p.rfind('\\');
    // Keeps the trailing backslash: C:\cg\titler.exe gives C:\cg\, and a path without a backslash
    // gives an empty string.
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// The seam of the host link: a publish's block written as title files.
int exportBlockForHost(CMainFrame* frame, int mode, const uint8_t* block, const int32_t*, int) {
    const char* path = mode == 1 && hostType() == 5 && g_szTakeFileName[0] ? g_szTakeFileName : nullptr;
    return frame->ExportQcgTitle(block, 0, nullptr, path);
}

}  // namespace

void InstallTitleExport() { g_hostLinkSeams.exportQcgTitle = exportBlockForHost; }

// Works in two ways. Without a block it writes one line's title file beside the still at path,
// built by lineRecord; with a block it walks the records and writes one file for each that gets a
// name. The header's duration, type and crawl position come from lineDuration and lineRecord in
// the first case and from the library's readers in the second.
BOOL CMainFrame::ExportQcgTitle(const void* block, int, CJobAction* line, const char* path, size_t blockSize) {
    if (!block) {
        if (!line || !path) return FALSE;
        std::vector<uint8_t> record;
        uint32_t type = 0, crawl = 0;
        if (!lineRecord(line, path, &record, &type, &crawl)) return FALSE;
        const TitleFileHeader h = MakeTitleFileHeader(TITLE_FILE_MAGIC, lineDuration(line), crawl, type,
                                                      uint32_t(g_settings.horzResolution),
                                                      uint32_t(g_settings.vertResolution));
        std::vector<uint8_t> script;
        // A .KWM script beside the still is optional: a missing one only clears hasScript. For
        // title.KSF the script is title.KWM and the result title.QCG.
        const bool hasScript = readWholeFile(WithExtension(path, ".KWM"), &script);
        writeReplacing(WithExtension(path, ".QCG"), [&](ByteSink& sink) {
            return WriteQcgFile(sink, h, record.data(), record.size(), hasScript, script.data(), script.size());
        });
        return FALSE;
    }
    auto* data = static_cast<uint8_t*>(const_cast<void*>(block));
    if (!blockSize) {
        // The shared block's view: its mapped size.
        MEMORY_BASIC_INFORMATION info{};
        // VirtualQuery rounds the base down to a page, hence the subtraction of data: a block 16
        // bytes into a region of 8192 leaves 8176.
        if (::VirtualQuery(data, &info, sizeof info))
            blockSize = size_t(static_cast<uint8_t*>(info.BaseAddress) + info.RegionSize - data);
    }
    const int host = hostType();
    ReceivedNames received;
    if (g_pszReceivedFileName && g_nReceivedFileNameSize) received.AssignBlock(g_pszReceivedFileName, g_nReceivedFileNameSize);
    BlockNaming naming;
    naming.hostType = host;
    naming.newTitle = g_bNewTitle != 0;
    naming.untitledJob = JobFiles().untitled;
    naming.path = path ? path : "";
    naming.programDir = programDir();
    naming.hostTitlePath = g_szHostTitlePath;
    naming.received = &received;
    naming.prompt = promptName;
    // The block's own count bounds the frame's.
    const uint32_t inBlock = BlockTitleCount(data, blockSize);
    // A host count of 3 with 5 records in the block gives 3; 9 with 5 gives 5; 0 or less takes the
    // block's 5.
    const uint32_t count = m_nHostTitleCount > 0 && uint32_t(m_nHostTitleCount) < inBlock ? uint32_t(m_nHostTitleCount)
                                                                                        : inBlock;
    naming.count = int(count);
    for (uint32_t i = 0; i < count; ++i) {
        BlockRecord r;
        if (ReadBlockRecord(data, blockSize, i, &r) != kBlockRecordOk) continue;
        std::string name;
        bool intoBlock = false;
        // BlockTitleName may change the received list through naming.received; comparing its bytes
        // before and after shows whether the frame's own list must be set too.
        const std::string before = received.Data() ? std::string(received.Data(), received.Size()) : std::string();
        const BlockNameResult result = BlockTitleName(naming, int(i), &name, &intoBlock);
        // Cancelling stops everything: files of earlier records stay, and the host gets no names.
        if (result == kNameCancelled) return FALSE;
        const std::string after = received.Data() ? std::string(received.Data(), received.Size()) : std::string();
        if (after != before) SetReceivedFileList(name.c_str(), name.size());
        if (result == kNameSkip) continue;
        if (intoBlock)
            if (const size_t at = NewTitleNameOffset(r)) {
                // The name is written back into the caller's block, cut to kNewTitleRoomBytes - 1
                // bytes; clearing the whole slot first leaves the closing zero. An offset of 0
                // means there is no slot to fill.
                uint8_t* slot = data + r.offset + at;
                std::memset(slot, 0, kNewTitleRoomBytes);
                std::memcpy(slot, name.data(), name.size() < kNewTitleRoomBytes - 1 ? name.size() : kNewTitleRoomBytes - 1);
            }
        std::vector<uint8_t> script;
        const bool hasScript = readWholeFile(WithExtension(name, ".KWM"), &script);
        uint32_t magic;
        std::memcpy(&magic, data, 4);
        TitleFileHeader h = MakeTitleFileHeader(magic, 0, 0, 0, uint32_t(g_settings.horzResolution),
                                                uint32_t(g_settings.vertResolution));
        if (relay().exGetRecordData) {
            char text1[256] = {}, text2[256] = {};
            uint16_t width = 0, rows = 0, type = 0, value12 = 0, speed = 0;
            // The texts are fetched because the call takes them, but only speed and type are used;
            // when it answers 0, both header fields stay 0.
            if (relay().exGetRecordData(r.data, text1, text2, 255, nullptr, &width, &rows, &type, &value12, &speed)) {
                h.duration = speed;
                h.titleType = type;
            }
        }
        if (h.titleType == 2 && relay().getCrawlPos) h.crawlPosition = uint32_t(relay().getCrawlPos(r.data));
        writeReplacing(name, [&](ByteSink& sink) {
            return WriteQcgFile(sink, h, r.data, r.size, hasScript, script.data(), script.size());
        });
    }
    // The list has been gathered by the BlockTitleName calls of the loop, so the host is told only
    // after the loop has gone through the files.
    if (SendsTitleNames(host) && m_hHostWindow) {
        TraceLineText("S WM_COPYDATA %s\n", naming.list.c_str());
        // The + 1 sends the closing zero too. WM_COPYDATA must be sent, not posted, as the data is
        // only valid during the call; the timeout keeps a hung host from blocking the frame.
        COPYDATASTRUCT cds{0, DWORD(naming.list.size() + 1), const_cast<char*>(naming.list.c_str())};
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutA(m_hHostWindow, WM_COPYDATA, WPARAM(m_hWnd), LPARAM(&cds), SMTO_ABORTIFHUNG,
                              kHostSendTimeoutMs, &answer);
        if (!path) PostHostMessage(m_hHostWindow, EditorNotifyProtocol::QCG_SAVE_EXT, m_nHostTitleCount, "P QCG_SAVE_EXT \n");
    }
    return path ? FALSE : TRUE;
}

void CMainFrame::ExportCgrTitle(int, int, CJobAction* line, const char* path) {
    if (!line || !path) return;
    std::vector<uint8_t> record;
    uint32_t type = 0, crawl = 0;
    if (!lineRecord(line, path, &record, &type, &crawl)) return;
    // A CGR file is the bare record: no header and no script, unlike a QCG.
    writeReplacing(WithExtension(path, ".CGR"), [&](ByteSink& sink) { return sink.Write(record.data(), record.size()); });
}

void CMainFrame::ExportTitleCommand(UINT id) {
    const bool cgr = id == 21120;
    // Edits in the page editor go into the job before FrameTakePage, otherwise the export would
    // use the page as it was last stored.
    SendPageEngineCommand(999, 0);  // 1
    if (theAppState.m_nMode == 2 && g_modeBars[2]) FxDialogCommand(WM_COMMAND, 999, 1);
    CJobAction* line = FrameTakePage();  // 2
    if (!line) return;
    JobFileState& folders = JobFiles();
    if (!folders.titleDir[0])  // 3
        std::snprintf(folders.titleDir, sizeof folders.titleDir, "%s", folders.jobDir);
    if (folders.titleDir[0]) ::SetCurrentDirectoryA(folders.titleDir);
    char chosen[MAX_PATH];  // 4
    std::snprintf(chosen, sizeof chosen, "%s", cgr ? "VELMORA.CGR" : "VELMORA.QCG");
    TundraFileRequest request;
    std::memset(&request, 0, sizeof request);
    request.ofn.lStructSize = sizeof request.ofn;
    request.ofn.lpstrFile = chosen;
    request.ofn.nMaxFile = sizeof chosen;
    request.ofn.lpstrFilter = cgr ? "Velmora (*.CGR)\0*.CGR\0" : "Velmora (*.QCG)\0*.QCG\0";
    request.ofn.nFilterIndex = 1;
    request.ofn.lpstrTitle = cgr ? "Export CGR" : "Export QCG";
    request.ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    if (!TundraSaveFileDialog(&request)) return;
    const std::string path = ExportTitleName(chosen, cgr ? "cgr" : "qcg");  // 5
    char online[MAX_PATH] = {};  // 6
    JobMakeOnlineFileName(0, line, online);
    g_pExportingLine = line;
    const std::string still = WithExtension(path, ".KSF");  // 7
    // Asked before the render creates the still, as step 11 deletes only a still that was not
    // there before; one that was is overwritten and kept.
    const bool existed = fileExists(still);
    // A page of type 4 is rendered as type 0 and then set back to 4, so the two type changes must
    // stay paired around command 900.
    const bool animation = CurrentPageEventType() == 4;  // 8
    if (animation) SetPageEventType(nullptr, 0);
    struct {
        const char* path;
        int32_t mode;
    } render{still.c_str(), g_settings.stillRenderMode};
    SendPageEngineCommand(900, LPARAM(&render));  // 9
    if (animation) SetPageEventType(nullptr, 4);
    // This is the name under which ExportQcgTitle later looks for the script, so 1235 must go out
    // before step 10.
    const std::string script = WithExtension(still, ".KWM");
    SendPageEngineCommand(1235, LPARAM(script.c_str()));
    if (cgr) ExportCgrTitle(0, 0, line, still.c_str());  // 10
    else ExportQcgTitle(nullptr, 0, line, still.c_str());
    if (!existed) ::DeleteFileA(still.c_str());  // 11
    g_pExportingLine = nullptr;
    // The save dialog moves the current directory to the chosen folder, so this is where the next
    // export starts.
    char folder[MAX_PATH] = {};  // 12
    ::GetCurrentDirectoryA(sizeof folder, folder);
    std::snprintf(folders.titleDir, sizeof folders.titleDir, "%s", folder);
    SaveDirectories();
}
