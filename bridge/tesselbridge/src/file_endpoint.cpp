// The file endpoint: exports and imports through a file the operator picks, in the
// media byte stream, memory block, compound-file storage (a component's whole state
// as a ComponentStateFile), flat database and file name.
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bridge_endpoints.h"
#include "bridge_families.h"
#include "datakeep.h"
#include "endpoint_common.h"
#include "stolid.h"
#include "tundra32.h"
#include "tundra32_files.h"

namespace {

using bridge::CopyCut;

constexpr int32_t kPiece = 64000;
// The database that takes handle 0 while the wanted one is opened again, in the
// current directory. Its name is this process's and this open's own: under one
// fixed name another program doing the same in the same folder holds the file, the
// placeholder cannot be opened and the wanted database is refused.
std::string handleZeroDatabase() {
    static std::atomic<unsigned> next{0};
    char name[64];
    std::snprintf(name, sizeof name, "tsbzero-%lu-%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                  next.fetch_add(1));
    return name;
}

bridge::Made g_made;
std::mutex g_pendingLock;
// A file written under a temporary name beside the chosen one: {temporary, chosen}.
using PendingFile = std::pair<std::string, std::string>;
// Compound files and flat databases made under a temporary name while they are open.
std::map<IStorage*, PendingFile> g_pendingStorages;
std::map<int, PendingFile> g_pendingDatabases;
// Released in a dispatch and not yet settled: the files of closed compound files,
// and databases still open. The dispatch that made them settles them with its result.
std::vector<PendingFile> g_releasedFiles;
std::vector<int> g_releasedDatabases;

constexpr const char* kTemporarySuffix = ".~tsb";
constexpr DWORD kReplaceFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// Takes the pending file of key out of its map; false when it has none.
template <class Key> bool takePending(std::map<Key, PendingFile>& pending, Key key, PendingFile* out) {
    std::lock_guard<std::mutex> g(g_pendingLock);
    auto it = pending.find(key);
    if (it == pending.end()) return false;
    *out = it->second;
    pending.erase(it);
    return true;
}

// The temporary file replaces the chosen one when kept, else it goes.
bool settleFile(const PendingFile& f, bool keep) {
    if (keep && MoveFileExA(f.first.c_str(), f.second.c_str(), kReplaceFlags)) return true;
    DeleteFileA(f.first.c_str());
    return false;
}

void* textModule(const ComponentInstance* self, const ExchangeFormatDescriptor& d) {
    if (d.module) return d.module;
    return self->secondModule ? self->secondModule : self->module;
}

std::string bridgeText(uint32_t id, const char* fallback) {
    char text[256] = {};
    if (TundraLoadString(BridgeOwnModule(), id, text, sizeof text) > 0) return text;
    return fallback;
}

void buildSpec(FileDialogSpec* spec, const ComponentInstance* self, const ExchangeFormatDescriptor& d, bool save) {
    void* module = textModule(self, d);
    bridge::FileSpecTexts t;
    t.name = bridge::TextOrString(d.name, module);
    t.extension = bridge::TextOrString(reinterpret_cast<uintptr_t>(d.extension), module);
    t.importFormat = bridgeText(BRIDGE_IDS_IMPORT_FMT, "Import %s");
    t.exportFormat = bridgeText(BRIDGE_IDS_EXPORT_FMT, "Export %s");
    t.allFiles = bridgeText(BRIDGE_IDS_ALL_FILES, "All Files");
    t.settingsFile = BridgeEndpointSettingsPath(&BridgeHostInstance);
    bridge::FileSpecBuild(spec, save, t);
}

// The file of the spec: the one it names, else the operator's choice (the dialog
// owned by owner, else the host's main window). Its size is taken when it can be
// opened for reading. False when the choice was cancelled.
bool chooseFile(FileDialogSpec* spec, HWND owner = nullptr) {
    if (!spec->fileName[0]) {
        bridge::FileDialogForm form = bridge::FileSpecDialogForm(*spec);
        char file[MAX_PATH] = {};
        CopyCut(file, sizeof file, form.initialName.c_str());
        TundraFileRequest req{};
        req.ofn.lStructSize = sizeof req.ofn;
        req.ofn.hwndOwner = owner ? owner : bridge::HostMainWindow();
        req.ofn.lpstrFilter = form.filter.c_str();
        req.ofn.lpstrFile = file;
        req.ofn.nMaxFile = sizeof file;
        req.ofn.lpstrDefExt = form.defaultExtension.empty() ? nullptr : form.defaultExtension.c_str();
        req.ofn.lpstrTitle = form.title.c_str();
        req.ofn.Flags = form.flags;
        req.settingsFile = spec->settingsFile;
        req.section = spec->formatName;
        const bool save = spec->direction == FILE_SPEC_SAVE;
        int ok = bridge::ThreadModal([&] { return save ? TundraSaveFileDialog(&req) : TundraOpenFileDialog(&req); });
        if (!ok || !file[0]) {
            spec->fileName[0] = 0;
            return false;
        }
        CopyCut(spec->fileName, sizeof spec->fileName, file);
    }
    HANDLE h = CreateFileA(spec->fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        spec->fileSize = TundraFileSize(h);
        CloseHandle(h);
    }
    return true;
}

// A flat database's handle, never 0 (a data word of 0 means none); negative on failure.
int openDatabase(const char* name) {
    int h = DkOpenDual(nullptr, name);
    if (h != 0) return h;
    DkClose(0);
    const std::string placeholder = handleZeroDatabase();
    int zero = DkOpenDual(nullptr, placeholder.c_str());
    int again = DkOpenDual(nullptr, name);
    if (zero >= 0) {
        DkClose(zero);
        DeleteFileA(placeholder.c_str());
    }
    if (again == 0) {
        DkClose(0);
        return DK_ERR_TOO_MANY;
    }
    return again;
}

void* handleData(int h) { return h > 0 ? reinterpret_cast<void*>(intptr_t(h)) : nullptr; }
int dataHandle(void* data) { return int(reinterpret_cast<intptr_t>(data)); }

// Copies a stream into another in pieces; false when no piece buffer was had.
bool copyStream(StolidStream* from, StolidStream* to) {
    std::vector<char> piece;
    try {
        piece.resize(kPiece);
    } catch (...) {
        return false;
    }
    int32_t n;
    while ((n = bfRead(from, piece.data(), kPiece)) > 0) bfWrite(to, piece.data(), n);
    return true;
}

std::wstring wide(const char* s) {
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    std::wstring w(n > 0 ? size_t(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
    w.resize(wcslen(w.c_str()));
    return w;
}

// A new compound file (create, read/write, share-exclusive) written under a
// temporary name beside the file; the dispatch that released it moves it over the
// file when the exchange succeeded.
IStorage* createStateFile(const char* name) {
    std::string temp = std::string(name) + kTemporarySuffix;
    IStorage* s = nullptr;
    if (FAILED(StgCreateDocfile(wide(temp.c_str()).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                &s)) ||
        !s)
        return nullptr;
    std::lock_guard<std::mutex> g(g_pendingLock);
    g_pendingStorages[s] = {temp, name};
    return s;
}

// A compound file opened for reading its tree: read/write and deny-write as the
// state file is opened, transacted (direct mode refuses that combination) and
// never committed, so the file stays as it is.
IStorage* openStateFile(const char* name) {
    IStorage* s = nullptr;
    if (FAILED(StgOpenStorage(wide(name).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_DENY_WRITE | STGM_TRANSACTED,
                              nullptr, 0, &s)))
        return nullptr;
    return s;
}

// Releases a storage. One written under a temporary name waits for the result of
// its dispatch when it may be kept, else its file is deleted now.
void releaseStorage(IStorage* s, bool mayKeep = true) {
    if (!s) return;
    PendingFile pending;
    const bool isPending = takePending(g_pendingStorages, s, &pending);
    s->Release();
    if (!isPending) return;
    if (!mayKeep) {
        DeleteFileA(pending.first.c_str());
        return;
    }
    std::lock_guard<std::mutex> g(g_pendingLock);
    g_releasedFiles.push_back(pending);
}

// A database made under a temporary name waits for the result of its dispatch;
// any other is closed now.
void releaseDatabase(int h) {
    {
        std::lock_guard<std::mutex> g(g_pendingLock);
        if (g_pendingDatabases.count(h)) {
            g_releasedDatabases.push_back(h);
            return;
        }
    }
    DkClose(h);
}

// The whole of one storage into another (no exclusions).
bool copyStorage(IStorage* from, IStorage* to) { return from && to && SUCCEEDED(from->CopyTo(0, nullptr, nullptr, to)); }

bool writeAll(const char* name, const void* data, uint64_t size) {
    StolidStream* w = bfOpenFile(name, BF_MODE_WRITE);
    if (!w) return false;
    const char* p = static_cast<const char*>(data);
    uint64_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        int32_t n = int32_t(std::min<uint64_t>(size - done, kPiece));
        ok = bfWrite(w, p + done, n) == n;
        done += uint64_t(n);
    }
    if (!ok) {
        // A stream whose write failed never replaces the file.
        bfDestroy(w);
        return false;
    }
    bfDestroy(w);
    return true;
}

bool readAll(const char* name, void* data, uint64_t size) {
    StolidStream* r = bfOpenFile(name, BF_MODE_READ);
    if (!r) return false;
    char* p = static_cast<char*>(data);
    uint64_t done = 0;
    int32_t n = 1;
    while (done < size && n > 0) {
        n = bfRead(r, p + done, int32_t(std::min<uint64_t>(size - done, kPiece)));
        if (n > 0) done += uint64_t(n);
    }
    bfDestroy(r);
    return done == size;
}

void* newBlock(uint64_t size) {
    if (size == 0 || size > SIZE_MAX) return nullptr;
    return std::calloc(1, size_t(size));
}

void* nameBlock(const char* name, uintptr_t size) {
    if (size == 0) return nullptr;
    char* p = static_cast<char*>(newBlock(size));
    if (p) {
        CopyCut(p, size_t(size), name);
        g_made.add(p);
    }
    return p;
}

// Release of the data of one medium, whichever party made it: the capability
// words that were matched make this endpoint the one that releases.
void releaseData(ComponentExchangeRecord& r) {
    g_made.take(r.data);
    switch (r.format.medium) {
    case EXCHANGE_MEDIUM_STREAM: bfDestroy(static_cast<StolidStream*>(r.data)); break;
    case EXCHANGE_MEDIUM_MEMORY:
    case EXCHANGE_MEDIUM_FILE_NAME: std::free(r.data); break;
    case EXCHANGE_MEDIUM_STORAGE:
        if (r.data) releaseStorage(static_cast<IStorage*>(r.data));
        break;
    case EXCHANGE_MEDIUM_DATABASE:
        if (r.data) releaseDatabase(dataHandle(r.data));
        break;
    default: break;
    }
    r.data = nullptr;
}

// The endpoint receives: the component's data goes to a file.
intptr_t exportStep(ComponentInstance* self, uint32_t flags, ComponentExchangeRecord& r) {
    FileDialogSpec spec;
    buildSpec(&spec, self, r.format, true);
    if (r.extra) CopyCut(spec.suggestedName, sizeof spec.suggestedName, reinterpret_cast<const char*>(r.extra));
    intptr_t result = 1;
    const bool create = flags & EXCHANGE_STEP_CREATE, transfer = flags & EXCHANGE_STEP_TRANSFER;
    switch (r.format.medium) {
    case EXCHANGE_MEDIUM_POINTER:
        if (create) r.data = nullptr;
        break;
    case EXCHANGE_MEDIUM_STREAM:
        if (create) {
            StolidStream* s = chooseFile(&spec) ? bfOpenFile(spec.fileName, BF_MODE_WRITE) : nullptr;
            if (s) r.data = s;
            result = s != nullptr;
        } else if (transfer) {
            StolidStream* w = chooseFile(&spec) && r.data ? bfOpenFile(spec.fileName, BF_MODE_WRITE) : nullptr;
            result = w && copyStream(static_cast<StolidStream*>(r.data), w);
            bfDestroy(w);
        }
        break;
    case EXCHANGE_MEDIUM_MEMORY:
        if (create) {
            if (!r.data) r.data = newBlock(r.size);
            result = r.data != nullptr;
        } else if (transfer) {
            result = r.data && chooseFile(&spec) && writeAll(spec.fileName, r.data, r.size);
        }
        break;
    case EXCHANGE_MEDIUM_STORAGE:
        if (create) {
            IStorage* s = chooseFile(&spec) ? createStateFile(spec.fileName) : nullptr;
            if (s) r.data = s;
            result = s != nullptr;
        } else if (transfer) {
            IStorage* file = r.data && chooseFile(&spec) ? createStateFile(spec.fileName) : nullptr;
            bool ok = copyStorage(static_cast<IStorage*>(r.data), file);
            releaseStorage(file, ok);
            result = ok;
        }
        break;
    case EXCHANGE_MEDIUM_DATABASE:
        // The component's records go into a fresh database beside the chosen file,
        // which replaces it only when the whole exchange succeeded.
        if (create) {
            int h = OpenExchangeDatabase(0, &spec, 1, nullptr);
            if (h > 0) r.data = handleData(h);
            result = h > 0;
        } else if (transfer) {
            int h = OpenExchangeDatabase(0, &spec, 1, nullptr);
            CloseExchangeDatabase(h, 0);
            result = h > 0 && r.data != nullptr;
        }
        break;
    case EXCHANGE_MEDIUM_FILE_NAME:
        if ((flags & EXCHANGE_STEP_PREPARE) && r.size == 0) r.size = MAX_PATH;
        if (create) {
            if (chooseFile(&spec)) r.data = nameBlock(spec.fileName, r.size);
            result = r.data != nullptr;
        } else if (transfer) {
            // A name this endpoint handed out is the chosen file itself.
            result = g_made.has(r.data) ||
                     (r.data && chooseFile(&spec) && CopyFileA(static_cast<const char*>(r.data), spec.fileName, FALSE));
        }
        break;
    default: result = 0; break;
    }
    if (flags & EXCHANGE_STEP_RELEASE) {
        releaseData(r);
        if (!create && !transfer) result = 1;
    }
    bridge::FileSpecFreeTexts(&spec);
    return result;
}

// The endpoint gives: a file's contents go to the component.
intptr_t importStep(ComponentInstance* self, uint32_t flags, ComponentExchangeRecord& r) {
    if (flags & EXCHANGE_STEP_PREPARE) {
        auto* spec = static_cast<FileDialogSpec*>(std::calloc(1, sizeof(FileDialogSpec)));
        if (!spec) return 0;
        if (r.spec && r.spec != spec) {
            spec->direction = FILE_SPEC_OPEN;
            CopyCut(spec->fileName, sizeof spec->fileName, static_cast<const char*>(r.spec));
        } else {
            buildSpec(spec, self, r.format, false);
        }
        bool chosen = chooseFile(spec);
        bridge::FileSpecFreeTexts(spec);
        if (!chosen) {
            std::free(spec);
            r.spec = nullptr;
            return 0;
        }
        r.spec = spec;
        r.size = spec->fileSize;
    }
    auto* spec = static_cast<FileDialogSpec*>(r.spec);
    const bool create = flags & EXCHANGE_STEP_CREATE, transfer = flags & EXCHANGE_STEP_TRANSFER;
    if ((create || transfer) && (!spec || !spec->fileName[0])) return 0;
    intptr_t result = 1;
    switch (r.format.medium) {
    case EXCHANGE_MEDIUM_POINTER: break;
    case EXCHANGE_MEDIUM_STREAM:
        if (create) {
            StolidStream* s = bfOpenFile(spec->fileName, BF_MODE_READ);
            if (s) {
                r.data = s;
                g_made.add(s);
            }
            result = s != nullptr;
        } else if (transfer && !g_made.has(r.data)) {
            StolidStream* s = r.data ? bfOpenFile(spec->fileName, BF_MODE_READ) : nullptr;
            result = s && copyStream(s, static_cast<StolidStream*>(r.data));
            bfDestroy(s);
        }
        break;
    case EXCHANGE_MEDIUM_MEMORY:
        if (create) {
            if (!r.data) r.data = newBlock(r.size);
            result = r.data != nullptr;
        }
        if (transfer) result = r.data && readAll(spec->fileName, r.data, r.size);
        break;
    case EXCHANGE_MEDIUM_STORAGE:
        if (create) {
            IStorage* s = openStateFile(spec->fileName);
            if (s) {
                r.data = s;
                g_made.add(s);
            }
            result = s != nullptr;
        } else if (transfer && !g_made.has(r.data)) {
            IStorage* file = r.data ? openStateFile(spec->fileName) : nullptr;
            result = copyStorage(file, static_cast<IStorage*>(r.data));
            releaseStorage(file);
        }
        break;
    case EXCHANGE_MEDIUM_DATABASE:
        if (create) {
            int h = openDatabase(spec->fileName);
            if (h > 0) r.data = handleData(h);
            result = h > 0;
        }
        break;
    case EXCHANGE_MEDIUM_FILE_NAME:
        if (create) {
            r.size = MAX_PATH;
            r.data = nameBlock(spec->fileName, r.size);
            result = r.data != nullptr;
        } else if (transfer) {
            // The chosen file goes to the file the receiver names; the chosen one
            // stays as it is.
            result = r.data && !g_made.has(r.data) &&
                     CopyFileA(spec->fileName, static_cast<const char*>(r.data), FALSE);
        }
        break;
    default: result = 0; break;
    }
    if (flags & EXCHANGE_STEP_RELEASE) {
        releaseData(r);
        if (!create && !transfer) result = 1;
    }
    if (flags & EXCHANGE_STEP_END) {
        std::free(r.spec);
        r.spec = nullptr;
    }
    return result;
}

}  // namespace

extern "C" intptr_t FileEndpointNotify(ComponentInstance* self, ComponentInstance* partner, uint32_t code,
                                       uint32_t flags, void* data) {
    if (code != CN_EXCHANGE) return bridge::EndpointLifecycle(self, partner, code, EXCHANGE_FILE_FORMATS, ExchangeFileFormats);
    if (!data) return 0;
    ComponentExchangeRecord r;
    ExchangeRecordRead(data, &r);
    intptr_t result = (flags & EXCHANGE_STEP_RECEIVER) ? exportStep(self, flags, r) : importStep(self, flags, r);
    ExchangeRecordWrite(data, &r);
    return result;
}

extern "C" int OpenExchangeDatabase(int existing, FileDialogSpec* spec, int create, void* parent) {
    if (!spec || !chooseFile(spec, static_cast<HWND>(parent))) return existing;
    PendingFile file{std::string(spec->fileName) + kTemporarySuffix, spec->fileName};
    int h;
    if (create) {
        // A stale temporary file of an earlier exchange goes first.
        DeleteFileA(file.first.c_str());
        h = openDatabase(file.first.c_str());
        if (h > 0) {
            std::lock_guard<std::mutex> g(g_pendingLock);
            g_pendingDatabases[h] = file;
        } else {
            DeleteFileA(file.first.c_str());
        }
    } else {
        h = openDatabase(spec->fileName);
    }
    if (h <= 0) return existing;
    if (existing) {
        CloseExchangeDatabase(h, 0);
        return existing;
    }
    return h;
}

extern "C" int CloseExchangeDatabase(int handle, int keep) {
    if (handle <= 0) return 0;
    PendingFile file;
    const bool pending = takePending(g_pendingDatabases, handle, &file);
    // Closed first: the database writes what it buffered and compacts at close.
    const bool closed = DkClose(handle) == 1;
    if (!pending) return closed;
    const bool replaced = settleFile(file, keep && closed);
    return keep ? replaced : closed;
}

extern "C" intptr_t FileEndpointDispatch(ComponentInstance* receiver, ComponentInstance* giver,
                                         ComponentInstance* host, void* record) {
    size_t files, databases;
    {
        std::lock_guard<std::mutex> g(g_pendingLock);
        files = g_releasedFiles.size();
        databases = g_releasedDatabases.size();
    }
    const intptr_t result = ExchangeDispatch(receiver, giver, host, record);
    // What this dispatch released is kept only when the whole exchange succeeded.
    std::vector<PendingFile> releasedFiles;
    std::vector<int> releasedDatabases;
    {
        std::lock_guard<std::mutex> g(g_pendingLock);
        releasedFiles.assign(g_releasedFiles.begin() + ptrdiff_t(files), g_releasedFiles.end());
        g_releasedFiles.resize(files);
        releasedDatabases.assign(g_releasedDatabases.begin() + ptrdiff_t(databases), g_releasedDatabases.end());
        g_releasedDatabases.resize(databases);
    }
    for (int h : releasedDatabases) CloseExchangeDatabase(h, result != 0);
    for (const PendingFile& f : releasedFiles) settleFile(f, result != 0);
    return result;
}
