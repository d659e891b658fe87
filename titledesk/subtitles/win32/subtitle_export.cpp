// The subtitle export command over the file dialog, the progress window, the page
// engine's page texts and the Windows file.
#include "subtitles/win32/subtitle_export.h"

#include <string.h>

#include "job/job_host.h"
#include "job/job_queries.h"

namespace {

// ---- the page engine's page text (its export 32, single-byte) ----
typedef int32_t(__cdecl* PageTextExport)(void* page, void* buffer, int32_t size, int16_t wide);

// The export is looked up once, on the first call, and the result is kept: if the lookup fails
// then, every later call returns 0. An engine already in the process is used before one is loaded.
int32_t enginePageText(const void* page, char* buffer, int32_t size)
{
    static PageTextExport pageText = [] {
        HMODULE engine = GetModuleHandleA("pagecore.dll");
        if (!engine)
            engine = LoadLibraryA("pagecore.dll");
        return engine ? reinterpret_cast<PageTextExport>(GetProcAddress(engine, "CgGetPageText")) : nullptr;
    }();
    if (!pageText || !page)
        return 0;
    return pageText(const_cast<void*>(page), buffer, size, 0);
}

StlPageTextFn g_pageText = nullptr;

// ---- the Windows file ----
struct WinFile {
    HANDLE h;
    // Kept because the move or the delete needs the path after the handle is closed.
    char temp[MAX_PATH];
};

// Writes in chunks of at most 1 MiB, since WriteFile takes a 32-bit count, and carries on after a
// partial write. A success that wrote nothing counts as failure, or the loop would never end.
bool writeAll(HANDLE h, const void* data, size_t count)
{
    const char* p = static_cast<const char*>(data);
    while (count) {
        DWORD done = 0;
        const DWORD chunk = count > (1u << 20) ? (1u << 20) : DWORD(count);
        if (!WriteFile(h, p, chunk, &done, nullptr) || done == 0)
            return false;
        p += done;
        count -= done;
    }
    return true;
}

int winWrite(void* handle, const void* data, size_t count)
{
    return writeAll(static_cast<WinFile*>(handle)->h, data, count) ? 1 : 0;
}

int winWriteAt(void* handle, uint32_t offset, const void* data, size_t count)
{
    HANDLE h = static_cast<WinFile*>(handle)->h;
    LARGE_INTEGER at, zero{};
    at.QuadPart = offset;
    const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && writeAll(h, data, count);
    // The seek to the end runs even when the write failed, because winWrite continues from the
    // current file pointer.
    return SetFilePointerEx(h, zero, nullptr, FILE_END) && ok ? 1 : 0;
}

int winCreate(const char* destination, StlSink* sink)
{
    char folder[MAX_PATH];
    const char* cut = nullptr;
    for (const char* p = destination; *p; ++p)
        if (*p == '\\' || *p == '/')
            cut = p;
    // The length includes the separator: "C:\out\roll.stl" gives 7, a bare "roll.stl" gives 0 and
    // so the current folder.
    const size_t n = cut ? size_t(cut - destination) + 1 : 0;
    // GetTempFileNameA accepts no folder longer than MAX_PATH - 14, which leaves room for the name
    // it adds.
    if (n >= MAX_PATH - 14)
        return 0;
    memcpy(folder, destination, n);
    folder[n] = 0;
    auto* f = new WinFile{};
    // With 0 as its number the call picks an unused name and creates the empty file, which is why
    // the open below uses TRUNCATE_EXISTING and a failed open has to delete it.
    if (!GetTempFileNameA(n ? folder : ".", "stl", 0, f->temp)) {
        delete f;
        return 0;
    }
    f->h = CreateFileA(f->temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f->h == INVALID_HANDLE_VALUE) {
        DeleteFileA(f->temp);
        delete f;
        return 0;
    }
    *sink = StlSink{f, winWrite, winWriteAt};
    return 1;
}

int winCommit(StlSink* sink, const char* destination)
{
    auto* f = static_cast<WinFile*>(sink->handle);
    bool ok = FlushFileBuffers(f->h) != 0;
    // The handle is closed whatever the flush returned; this handle shares nothing, so the file
    // could not be moved or deleted while it is open.
    ok = CloseHandle(f->h) && ok;
    ok = ok && MoveFileExA(f->temp, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileA(f->temp);
    delete f;
    sink->handle = nullptr;
    return ok ? 1 : 0;
}

void winDiscard(StlSink* sink)
{
    auto* f = static_cast<WinFile*>(sink->handle);
    CloseHandle(f->h);
    DeleteFileA(f->temp);
    delete f;
    sink->handle = nullptr;
}

const StlFileOps kWindowsFile = {winCreate, winCommit, winDiscard};

}  // namespace

const StlFileOps& StlWindowsFileOps() { return kWindowsFile; }

void SubtitleExportSetPageText(StlPageTextFn pageText) { g_pageText = pageText; }

// Runs on the caller's thread until the file is done. Cancelling returns before the wait cursor
// and progress window appear, so only the path after the dialog has to undo them.
int SubtitleExportRun(CWnd* owner)
{
    JobHost& h = Job();
    // The page being edited goes back to the job before its text is read.
    if (h.AppMode() == 0)
        h.SendPageEngineCommand(999, 0);
    CFileDialog dialog(FALSE, "stl", "roll.stl", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                       "Subtitle EBU files (*.STL)|*.STL||", owner);
    if (dialog.DoModal() != IDOK)
        return 0;
    const CString path = dialog.GetPathName();
    const int32_t lines = JobCountActions();
    h.SetWaitCursor(true);
    h.ProgressOpen(lines, "Writing EBU File...");
    StlExportBegin(g_pageText ? g_pageText : enginePageText);
    StlGsiFields fields;
    StlInitGsiFields(&fields);
    StlExportDefaults(&fields);
    // The operations are module-wide in the writer, so the earlier set goes back as soon as
    // WriteStlFile returns, whether it succeeded or not.
    const StlFileOps* before = StlSetFileOps(&kWindowsFile);
    const int written = WriteStlFile(path, &fields, StlExportNextSubtitle);
    StlSetFileOps(before);
    h.ProgressClose();
    h.SetWaitCursor(false);
    return written;
}
