// componentprobe.dll: a component of our own for the bridge's tests.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "datakeep.h"
#include "probe.h"
#include "wrenmix.h"
#include "probe_res.h"

namespace {

// Guards the state below. ProbeNotify holds it while it creates windows or works on storages, so
// it is recursive: a call that comes back into an exported function on the same thread does not
// deadlock.
std::recursive_mutex g_mutex;
std::vector<ProbeLogEntry> g_log;
// Keyed by code and looked up for codes other than CN_EXCHANGE; exchanges use g_stepAnswers, keyed
// by the whole flags word.
std::map<uint32_t, intptr_t> g_answers;
std::map<uint32_t, intptr_t> g_stepAnswers;
std::vector<ExchangeFormatDescriptor> g_formats;
std::vector<unsigned char> g_give = {'p', 'r', 'o', 'b', 'e'};
// The shape depends on the medium last received: raw bytes for a block, three words for an image,
// a 32-bit count for a database, text for a storage.
std::vector<unsigned char> g_received;
std::vector<uint32_t> g_receivedPixels;
// Addresses of the blocks and images created here and not yet released; for memory blocks it also
// decides whether a release may free them.
std::set<void*> g_live;
// The latest attach of an instance replaces its entry; ProbeSendHost finds its target here.
std::map<ComponentInstance*, ComponentInstance*> g_partners;
HMODULE g_module = nullptr;
int32_t g_records = 3;
intptr_t g_recordsAnswer = 1;

// With TD_PROBE_LOG set, every code is also appended to that file, so that a
// test can read what a process that has ended got.
void logToFile(const char* line) {
    char path[MAX_PATH];
    // The result is 0 when the variable is unset and the needed size when the path does not fit;
    // either way nothing is logged.
    DWORD n = GetEnvironmentVariableA("TD_PROBE_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    // With append access alone, each write lands at the end of the file, and the sharing flags let
    // several processes log to it. Opening and closing per line leaves nothing buffered here if
    // the process ends abruptly.
    HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(f, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    CloseHandle(f);
}

// Images: made at 8 x 6 when no size is given, filled with pixels that tell their
// place (x in the low 12 bits, y above); a received image is kept as its width,
// height and first pixel (three 32-bit words), and all its pixels row by row.
intptr_t imageExchange(uint32_t flags, ComponentExchangeRecord& r) {
    intptr_t answer = 1;
    // Width sits in the low 16 bits and height in the high 16: 6 << 16 | 8 is 0x00060008, split
    // again by the create step. A size already in the record stays.
    if ((flags & EXCHANGE_STEP_PREPARE) && r.size == 0) r.size = 6 << 16 | 8;
    if ((flags & EXCHANGE_STEP_CREATE) && !r.data) {
        WrenImage* im = WrenImageCreate(int32_t(r.size & 0xFFFF), int32_t((r.size >> 16) & 0xFFFF), 1);
        if (im) g_live.insert(im);
        r.data = im;
        answer = im != nullptr;
    }
    // A failed creation skips the transfer, so its 0 reaches the caller.
    if ((flags & EXCHANGE_STEP_TRANSFER) && answer) {
        WrenLockInfo li{};
        if (!r.data || !WrenImageLock(&li, static_cast<WrenImage*>(r.data), nullptr)) {
            answer = 0;
        } else if (flags & EXCHANGE_STEP_RECEIVER) {
            uint32_t words[3] = {uint32_t(li.width), uint32_t(li.height), 0};
            std::memcpy(&words[2], li.base, 4);
            const unsigned char* p = reinterpret_cast<const unsigned char*>(words);
            g_received.assign(p, p + sizeof words);
            g_receivedPixels.clear();
            for (int y = 0; y < li.height; ++y) {
                // Rows are stepped by the stride but only width pixels are taken from each, so
                // padding does not get into the kept pixels.
                const uint32_t* row = reinterpret_cast<const uint32_t*>(li.base + ptrdiff_t(y) * li.stride);
                g_receivedPixels.insert(g_receivedPixels.end(), row, row + li.width);
            }
        } else {
            // The pixel at x = 3, y = 2 becomes 0xFF002003: opaque, y from bit 12 up, x below it.
            // A test can thus tell a shifted or swapped row from the value alone.
            for (int y = 0; y < li.height; ++y)
                for (int x = 0; x < li.width; ++x)
                    reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride)[x] =
                        0xFF000000u | uint32_t(y) << 12 | uint32_t(x);
        }
        if (r.data) WrenImageUnlock(&li);
    }
    // Images are counted by reference: whoever is told to release drops one.
    if ((flags & EXCHANGE_STEP_RELEASE) && r.data) {
        // The erase does nothing for an image that came from elsewhere, yet the reference is still
        // dropped; memory blocks in exchange() are treated differently.
        g_live.erase(r.data);
        WrenImageFree(static_cast<WrenImage*>(r.data));
        r.data = nullptr;
    }
    return answer;
}

// Flat databases: as giver the probe writes g_records records into the handle (key
// k holds the give bytes and k) and answers g_recordsAnswer; as receiver it keeps
// the number of records it found.
intptr_t databaseExchange(uint32_t flags, ComponentExchangeRecord& r) {
    if (!(flags & EXCHANGE_STEP_TRANSFER)) return 1;
    // The data pointer carries the database handle as a number, not an address; zero and negative
    // values are refused.
    const int h = int(reinterpret_cast<intptr_t>(r.data));
    if (h <= 0) return 0;
    if (flags & EXCHANGE_STEP_RECEIVER) {
        const int32_t n = DkRecordCount(h);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&n);
        g_received.assign(p, p + sizeof n);
        return 1;
    }
    std::vector<unsigned char> bytes = g_give;
    // The tail is overwritten for each key, so the give bytes are copied once. With the default
    // "probe" each record is 5 + 4 = 9 bytes.
    bytes.resize(g_give.size() + sizeof(int32_t));
    for (int32_t k = 1; k <= g_records; ++k) {
        std::memcpy(bytes.data() + g_give.size(), &k, sizeof k);
        // The first failed write ends the exchange with 0, and records already written are not
        // taken back; the scripted answer is given only after all writes succeed.
        if (DkWrite(h, &k, nullptr, bytes.data(), int32_t(bytes.size())) != 1) return 0;
    }
    return g_recordsAnswer;
}

// Storages: the probe gives a tree two storages deep, its give bytes in the
// stream "probe" at the top, "level1/one" and "level1/level2/leaf" below; a
// received storage is kept as one line per element ("/level1/" for a storage,
// "/level1/one=first level" for a stream and its bytes), in the storage's order.
bool writeStream(IStorage* s, const wchar_t* name, const void* bytes, ULONG size) {
    IStream* st = nullptr;
    if (FAILED(s->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &st)) || !st)
        return false;
    const bool ok = SUCCEEDED(st->Write(bytes, size, nullptr));
    st->Release();
    return ok;
}

bool writeTree(IStorage* root) {
    // Both start as null because the chain below stops at its first failure; the cleanup then
    // releases just the storages that were created. The lengths 11 and 12 leave out the literals'
    // closing zero.
    IStorage* one = nullptr;
    IStorage* two = nullptr;
    bool ok = writeStream(root, L"probe", g_give.data(), ULONG(g_give.size())) &&
              SUCCEEDED(root->CreateStorage(L"level1", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &one)) &&
              writeStream(one, L"one", "first level", 11) &&
              SUCCEEDED(one->CreateStorage(L"level2", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &two)) &&
              writeStream(two, L"leaf", "second level", 12);
    // Commits run from the innermost storage outwards, so each parent is committed after its
    // children; after an earlier failure the commits are skipped but the releases still happen.
    if (two) {
        ok = ok && SUCCEEDED(two->Commit(STGC_DEFAULT));
        two->Release();
    }
    if (one) {
        ok = ok && SUCCEEDED(one->Commit(STGC_DEFAULT));
        one->Release();
    }
    return ok && SUCCEEDED(root->Commit(STGC_DEFAULT));
}

// Walks depth first, appending to one shared string; prefix is the path of s, empty at the root,
// so that every path starts with a slash.
void readTree(IStorage* s, const std::string& prefix, std::string& out) {
    IEnumSTATSTG* e = nullptr;
    if (FAILED(s->EnumElements(0, nullptr, 0, &e)) || !e) return;
    STATSTG st;
    while (e->Next(1, &st, nullptr) == S_OK) {
        // Storage element names have at most 31 characters. The last byte is withheld from the
        // conversion, so the name stays terminated.
        char name[64] = {};
        WideCharToMultiByte(CP_ACP, 0, st.pwcsName, -1, name, sizeof name - 1, nullptr, nullptr);
        const std::string path = prefix + "/" + name;
        if (st.type == STGTY_STORAGE) {
            // Written before the open, so a storage that cannot be opened still shows up, without
            // children.
            out += path + "/\n";
            IStorage* inner = nullptr;
            if (SUCCEEDED(s->OpenStorage(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &inner)) &&
                inner) {
                readTree(inner, path, out);
                inner->Release();
            }
        } else if (st.type == STGTY_STREAM) {
            out += path + "=";
            IStream* in = nullptr;
            if (SUCCEEDED(s->OpenStream(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &in)) && in) {
                char buf[256];
                // Reading at the end of a stream still counts as success, so it is the zero count
                // that ends the loop.
                ULONG n = 0;
                while (SUCCEEDED(in->Read(buf, sizeof buf, &n)) && n > 0) out.append(buf, n);
                in->Release();
            }
            out += "\n";
        }
        // The enumerator allocates the name and the caller frees it; the opens above still need
        // it, so this comes last.
        CoTaskMemFree(st.pwcsName);
    }
    e->Release();
}

// The storage medium: the probe never creates the storage; it fills the one it
// is given or reads the one it receives.
intptr_t storageExchange(uint32_t flags, ComponentExchangeRecord& r) {
    if (!(flags & EXCHANGE_STEP_TRANSFER)) return 1;
    IStorage* s = static_cast<IStorage*>(r.data);
    if (!s) return 0;
    if (!(flags & EXCHANGE_STEP_RECEIVER)) return writeTree(s) ? 1 : 0;
    std::string tree;
    readTree(s, "", tree);
    // The text is kept without a closing zero; its length comes from ProbeReceived.
    g_received.assign(tree.begin(), tree.end());
    return 1;
}

// Runs the steps named in flags in the order prepare, create, transfer, release, so one call may
// combine several. Images, storages and databases go to their own functions; the rest is handled
// here as plain bytes.
intptr_t exchange(ComponentInstance*, uint32_t flags, void* data) {
    if (!data) return 0;
    ComponentExchangeRecord r;
    // The steps work on a local copy; a new size or data pointer reaches the caller through
    // ExchangeRecordWrite. The database path changes neither and skips it.
    ExchangeRecordRead(data, &r);
    const bool receiver = flags & EXCHANGE_STEP_RECEIVER;
    const uint32_t medium = r.format.medium;
    if (medium == EXCHANGE_MEDIUM_IMAGE || medium == EXCHANGE_MEDIUM_STORAGE) {
        intptr_t answer = medium == EXCHANGE_MEDIUM_IMAGE ? imageExchange(flags, r) : storageExchange(flags, r);
        ExchangeRecordWrite(data, &r);
        return answer;
    }
    if (medium == EXCHANGE_MEDIUM_DATABASE) return databaseExchange(flags, r);
    intptr_t answer = 1;
    if (flags & EXCHANGE_STEP_PREPARE) {
        if (r.size == 0) r.size = g_give.size();
    }
    if (flags & EXCHANGE_STEP_CREATE) {
        if (!r.data) {
            // Only memory and pointer media get a block, and a size still zero after the prepare
            // step is refused.
            if ((medium != EXCHANGE_MEDIUM_MEMORY && medium != EXCHANGE_MEDIUM_POINTER) || r.size == 0) {
                answer = 0;
            } else {
                void* block = std::calloc(1, r.size);
                if (!block) {
                    answer = 0;
                } else {
                    g_live.insert(block);
                    r.data = block;
                }
            }
        }
    }
    if ((flags & EXCHANGE_STEP_TRANSFER) && answer) {
        if (!r.data) {
            answer = 0;
        } else if (receiver) {
            const unsigned char* p = static_cast<const unsigned char*>(r.data);
            g_received.assign(p, p + r.size);
        } else {
            // The smaller size wins: with "probe" a record of size 3 gets "pro", while one of size
            // 8 gets five bytes and keeps its last three, zero if the block was made above.
            size_t n = r.size < g_give.size() ? r.size : g_give.size();
            std::memcpy(r.data, g_give.data(), n);
        }
    }
    if (flags & EXCHANGE_STEP_RELEASE) {
        // Erase returns 1 only for a block the probe allocated; a foreign pointer is neither freed
        // nor cleared. This step runs even when an earlier one failed.
        if (r.data && g_live.erase(r.data)) {
            std::free(r.data);
            r.data = nullptr;
        }
    }
    ExchangeRecordWrite(data, &r);
    return answer;
}

intptr_t attach(ComponentInstance* self, ComponentInstance* partner) {
    g_partners[self] = partner;
    if (!g_formats.empty()) {
        // The list lives as long as the probe: one copy per attach, kept.
        auto* list = new ExchangeFormatDescriptor[g_formats.size()];
        // The instance must not point into g_formats itself, whose contents change with
        // ProbeSetFormats and ProbeClear. A later list therefore affects later attaches only.
        std::memcpy(list, g_formats.data(), g_formats.size() * sizeof *list);
        self->formats = list;
        self->formatCount = static_cast<uint32_t>(g_formats.size());
    }
    // One id serves all three, since resources are looked up by type and id together.
    self->menu = LoadMenuA(g_module, MAKEINTRESOURCEA(PROBE_RES_ID));
    self->accelerators = LoadAcceleratorsA(g_module, MAKEINTRESOURCEA(PROBE_RES_ID));
    self->icon = LoadIconA(g_module, MAKEINTRESOURCEA(PROBE_RES_ID));
    return 1;
}

intptr_t openView(ComponentInstance* self, void* data) {
    if (!data) return 0;
    // data is an array of window handles; the second is the parent of the new child, which is
    // handed back through mainWindow.
    HWND* windows = static_cast<HWND*>(data);
    HWND child = CreateWindowExA(0, "STATIC", "probe view", WS_CHILD | WS_VISIBLE, 0, 0, 32, 32, windows[1],
                                 nullptr, g_module, nullptr);
    if (!child) return 0;
    self->mainWindow = child;
    return 1;
}

}  // namespace

// Logs the call first, then picks the answer, so scripted and refused calls appear in the log too.
// The lock is held until the answer is ready.
extern "C" intptr_t ProbeNotify(ComponentInstance* self, ComponentInstance* partner,
                                                      uint32_t code, uint32_t flags, void* data) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    ProbeLogEntry e{};
    e.self = self;
    e.partner = partner;
    e.code = code;
    e.flags = flags;
    e.data = data;
    if (code == CN_EXCHANGE && data) {
        ComponentExchangeRecord r;
        ExchangeRecordRead(data, &r);
        // Taken before any step runs, so the entry shows the record as it arrived, not as the
        // probe leaves it.
        e.words[0] = reinterpret_cast<uintptr_t>(r.data);
        e.words[1] = r.size;
        e.words[2] = r.extra;
        e.words[3] = reinterpret_cast<uintptr_t>(r.spec);
        e.currentLayout = ExchangeRecordIsCurrent(data);
        e.medium = r.format.medium;
        e.format = r.format.format;
        if (r.format.format == 0x2C80000Cu && r.size) std::memcpy(e.request, reinterpret_cast<void*>(r.size), 40);
        // Limited to receivers, as a giver's block has yet to be filled. At most 16 bytes are
        // copied; the rest of head stays zero from the initialiser.
        if (r.data && r.format.medium == EXCHANGE_MEDIUM_MEMORY && (flags & EXCHANGE_STEP_RECEIVER))
            std::memcpy(e.head, r.data, r.size < sizeof e.head ? r.size : sizeof e.head);
    } else if (code == CN_VIDEO_REQUEST && data) {
        std::memcpy(e.head, data, 8);
    } else if (code == CN_DIALOG_MESSAGE && data) {
        const auto* m = static_cast<const ComponentDialogMessage*>(data);
        e.words[0] = m->wParam;
        e.words[1] = static_cast<uintptr_t>(m->lParam);
        e.words[2] = reinterpret_cast<uintptr_t>(m->dialog);
    } else if (code == CN_OPEN_VIEW && data) {
        e.words[0] = reinterpret_cast<uintptr_t>(static_cast<void**>(data)[0]);
        e.words[1] = reinterpret_cast<uintptr_t>(static_cast<void**>(data)[1]);
    }
    g_log.push_back(e);
    char line[64];
    std::snprintf(line, sizeof line, "%u %u\n", code, flags);
    logToFile(line);

    if (code == CN_EXCHANGE) {
        // The flags must match exactly: an answer set for prepare alone does not apply to prepare
        // and create together. A match skips all the steps.
        auto s = g_stepAnswers.find(flags);
        if (s != g_stepAnswers.end()) return s->second;
    } else {
        auto a = g_answers.find(code);
        if (a != g_answers.end()) {
            // A nonzero scripted answer still attaches, so the partner and resources are in place;
            // zero skips that, as for a refused attach. The script's value is returned either way.
            if (code == CN_ATTACH && a->second) attach(self, partner);
            return a->second;
        }
    }
    switch (code) {
    case CN_ATTACH: return attach(self, partner);
    case CN_OPEN_VIEW: return openView(self, data);
    case CN_EXCHANGE: return exchange(self, flags, data);
    default: return 1;
    }
}

extern "C" int ProbeLogCount() {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    return static_cast<int>(g_log.size());
}

extern "C" int ProbeLogGet(int index, ProbeLogEntry* out) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (index < 0 || index >= static_cast<int>(g_log.size()) || !out) return 0;
    *out = g_log[index];
    return 1;
}

// Resets the script, log and received data to their starting values. g_live and g_partners are
// kept, so unreleased blocks still count and attached instances can still send.
extern "C" void ProbeClear() {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_log.clear();
    g_answers.clear();
    g_stepAnswers.clear();
    g_formats.clear();
    g_received.clear();
    g_receivedPixels.clear();
    g_give.assign({'p', 'r', 'o', 'b', 'e'});
    g_records = 3;
    g_recordsAnswer = 1;
}

// A count of zero or less writes no records, and the exchange then gives the answer straight away.
extern "C" void ProbeSetRecords(int32_t count, intptr_t answer) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_records = count;
    g_recordsAnswer = answer;
}

// Stays in force until ProbeClear. It has no effect for CN_EXCHANGE, which ProbeSetStepAnswer
// covers.
extern "C" void ProbeSetAnswer(uint32_t code, intptr_t answer) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_answers[code] = answer;
}

extern "C" void ProbeSetStepAnswer(uint32_t flags, intptr_t answer) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_stepAnswers[flags] = answer;
}

// Copies the list, so the caller may free its own. A count of zero makes later attaches leave the
// instance's formats untouched.
extern "C" void ProbeSetFormats(const ExchangeFormatDescriptor* list, uint32_t count) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_formats.assign(list, list + count);
}

extern "C" void ProbeSetGive(const void* bytes, uint32_t size) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    g_give.assign(p, p + size);
}

// Returns the full length even when less is copied: with 12 bytes held and a size of 8, it copies
// 8 and returns 12. A null buf just asks for the length.
extern "C" uint32_t ProbeReceived(void* buf, uint32_t size) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    uint32_t n = static_cast<uint32_t>(g_received.size());
    if (buf) std::memcpy(buf, g_received.data(), n < size ? n : size);
    return n;
}

// Both count and result are in pixels, not bytes.
extern "C" uint32_t ProbeReceivedImage(uint32_t* pixels, uint32_t count) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    uint32_t n = static_cast<uint32_t>(g_receivedPixels.size());
    if (pixels) std::memcpy(pixels, g_receivedPixels.data(), (n < count ? n : count) * sizeof *pixels);
    return n;
}

extern "C" int ProbeLiveBlocks() {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    return static_cast<int>(g_live.size());
}

extern "C" intptr_t ProbeSendHost(ComponentInstance* self, uint32_t code, uint32_t flags,
                                                        void* data) {
    // Stays null for an instance that has not attached, and is passed on as such.
    ComponentInstance* host = nullptr;
    {
        // The lock covers just the lookup. Held during the send, it would block a notification the
        // host delivers on another thread while this call waits.
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        auto p = g_partners.find(self);
        if (p != g_partners.end()) host = p->second;
    }
    return ComponentSend(host, self, code, flags, data);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = module;
    // logToFile touches neither g_mutex nor the other globals; at process end the other threads
    // are already gone, and a lock one of them held would not be released.
    if (reason == DLL_PROCESS_DETACH) logToFile("detach\n");
    return TRUE;
}
