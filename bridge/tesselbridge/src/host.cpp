// The bridge's host instance: what components ask of the host, its start and
// stop, and the null endpoint.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge_host.h"
#include "endpoint_common.h"
#include "tundra32_window.h"

extern "C" {
ComponentInstance BridgeHostInstance;
ComponentInstance BridgeEndpoints[BRIDGE_ENDPOINT_COUNT];
// The position in this table is the endpoint's index: hostStart copies entry i into
// BridgeEndpoints[i], and BRIDGE_ENDPOINT_IMAGE, BRIDGE_ENDPOINT_FILE and BRIDGE_ENDPOINT_VIDEO
// pick instances by it. Reordering one side without the other sends exchanges to the wrong
// endpoint.
ComponentNotify BridgeEndpointEntries[BRIDGE_ENDPOINT_COUNT] = {ImageEndpointNotify, FileEndpointNotify,
                                                                NullEndpointNotify, VideoEndpointNotify,
                                                                ScrapbookEndpointNotify};
}

namespace {

BridgeHostCallbacks g_callbacks{};
char g_settingsPath[MAX_PATH];
char g_registryPath[MAX_PATH];
char g_programDir[MAX_PATH];
char g_endpointSettings[MAX_PATH];
// Set once g_endpointSettings has been filled from the host's answer; hostStop clears it so that
// the next start asks again.
bool g_endpointSettingsAsked = false;
HWND g_statusWindow = nullptr;
UINT g_scrapbookMessage = 0;
HMODULE g_ownModule = nullptr;

// The folder part of a path, with its separator.
void folderOf(const char* path, char* out, size_t size) {
    const char* b1 = std::strrchr(path, '\\');
    const char* b2 = std::strrchr(path, '/');
    // A path may mix both separators, so the later one decides where the folder ends.
    const char* b = b1 > b2 ? b1 : b2;
    size_t n = b ? static_cast<size_t>(b - path) + 1 : 0;
    // A folder that does not fit becomes an empty string rather than a cut path. "C:\app\host.exe"
    // gives n = 7 and "C:\app\".
    if (n >= size) n = 0;
    std::memcpy(out, path, n);
    out[n] = 0;
}

bool hostModuleFolder(char* out, size_t size) {
    char file[MAX_PATH];
    DWORD n = GetModuleFileNameA(static_cast<HMODULE>(BridgeHostInstance.module), file, sizeof file);
    // A return equal to the buffer size means the name was cut, so it counts as failure just like
    // 0.
    if (n == 0 || n >= sizeof file) return false;
    folderOf(file, out, size);
    return out[0] != 0;
}

// The program folder: TD_WORK_DIR when set (tests keep their settings apart),
// else the folder of the host module's file; always ends in a separator.
void programFolder(char* out, size_t size) {
    out[0] = 0;
    DWORD n = GetEnvironmentVariableA("TD_WORK_DIR", out, static_cast<DWORD>(size));
    // Leaves room for an added separator and the terminator: with 260 bytes, a value of up to 258
    // characters is taken. A longer one falls through to the module's folder.
    if (n > 0 && n < size - 1) {
        if (out[n - 1] != '\\' && out[n - 1] != '/') {
            out[n] = '\\';
            out[n + 1] = 0;
        }
        return;
    }
    out[0] = 0;
    hostModuleFolder(out, size);
}

bool joinBounded(char* out, size_t size, const char* a, const char* b) {
    size_t na = std::strlen(a), nb = std::strlen(b);
    // Equality fails too, because the terminator needs a byte. On failure out keeps its old
    // content, so the caller clears it.
    if (na + nb >= size) return false;
    std::memmove(out, a, na);
    std::memcpy(out + na, b, nb + 1);
    return true;
}

// The order matters: the paths must be ready before the endpoints are attached, since the video
// endpoint asks for the settings path through CN_HOST_PATH while it handles CN_ATTACH.
intptr_t hostStart(ComponentInstance* host) {
    programFolder(g_programDir, sizeof g_programDir);
    if (!joinBounded(g_settingsPath, sizeof g_settingsPath, g_programDir, "velmor.ini")) g_settingsPath[0] = 0;

    char reg[MAX_PATH] = "velmor.reg";
    if (g_settingsPath[0]) {
        char value[MAX_PATH];
        // The default name goes in as the fallback and the result comes out in a second buffer of
        // the same size, which is then copied back whole.
        GetPrivateProfileStringA("Preferences", "velmor.reg", reg, value, sizeof value, g_settingsPath);
        std::memcpy(reg, value, sizeof reg);
    }
    // Made absolute against the host module's folder.
    char saved[MAX_PATH], hostDir[MAX_PATH];
    DWORD sn = GetCurrentDirectoryA(sizeof saved, saved);
    // GetFullPathNameA resolves against the current directory, which belongs to the whole process,
    // so it is switched only for this call and then put back. With the host in C:\app,
    // "velmor.reg" becomes C:\app\velmor.reg, while an absolute setting stays as it is.
    bool changed = hostModuleFolder(hostDir, sizeof hostDir) && SetCurrentDirectoryA(hostDir);
    DWORD n = GetFullPathNameA(reg, sizeof g_registryPath, g_registryPath, nullptr);
    // When the full path cannot be built or does not fit, the name is kept as configured.
    if (n == 0 || n >= sizeof g_registryPath) std::memcpy(g_registryPath, reg, sizeof reg);
    if (changed && sn > 0 && sn < sizeof saved) SetCurrentDirectoryA(saved);

    host->formatCount = EXCHANGE_HOST_FORMATS;
    host->formats = ExchangeHostFormats;
    // Accelerators and an id set before the start are kept; only empty ones are filled in.
    if (!host->accelerators && host->module)
        host->accelerators = LoadAcceleratorsA(static_cast<HMODULE>(host->module), MAKEINTRESOURCEA(1));
    if (host->id == 0) host->id = COMPONENT_HOST_ID;

    for (int i = 0; i < BRIDGE_ENDPOINT_COUNT; ++i) {
        ComponentInstance* ep = &BridgeEndpoints[i];
        if (BridgeEndpointEntries[i]) ep->notify = BridgeEndpointEntries[i];
        // The non-null data makes the video endpoint read its format record and return before it
        // calls JRX. Its flag bit then stays clear, so its detach makes no JRX call either. Attach
        // results are not looked at: an endpoint that answers 0 does not stop the host's start.
        ComponentSend(ep, host, CN_ATTACH, 0, i == BRIDGE_ENDPOINT_VIDEO ? reinterpret_cast<void*>(1) : nullptr);
    }
    g_scrapbookMessage = RegisterWindowMessageA("SCRAPBOOK_NOTIFY");
    return 1;
}

intptr_t hostStop(ComponentInstance* host) {
    // Endpoints are detached in the reverse of their attach order.
    for (int i = BRIDGE_ENDPOINT_COUNT - 1; i >= 0; --i) ComponentSend(&BridgeEndpoints[i], host, CN_DETACH, 0, nullptr);
    g_endpointSettingsAsked = false;
    return 1;
}

// The caller's frame: the parent of the parent of its main window.
HWND callerFrame(const ComponentInstance* caller) {
    if (!caller || !caller->mainWindow) return nullptr;
    HWND p = GetParent(static_cast<HWND>(caller->mainWindow));
    return p ? GetParent(p) : nullptr;
}

intptr_t sizeFrame(ComponentInstance* caller, const void* data) {
    if (!caller || !caller->mainWindow) return 0;
    if (data) {
        // data points to two 32-bit words, width then height; without data the caller's main
        // window is centred instead.
        uint32_t wh[2];
        std::memcpy(wh, data, sizeof wh);
        HWND frame = callerFrame(caller);
        // A maximized frame keeps its size.
        if (!frame || IsZoomed(frame)) return 0;
        // The width grows by 4 and the height does not: 640 by 480 is passed on as 644 by 480.
        return TundraSizeFrame(frame, static_cast<int>(wh[0]) + 4, static_cast<int>(wh[1]));
    }
    return TundraCenterWindow(caller->mainWindow, nullptr);
}

intptr_t frameTitle(ComponentInstance* caller, uint32_t kind, const char* text) {
    HWND frame = callerFrame(caller);
    if (!frame) return 0;
    if (kind == 0) {
        SetWindowTextA(frame, text ? text : "");
    } else if (kind == 1) {
        char title[COMPONENT_NAME_SIZE + 1024];
        // Kind 1 puts the component's name first, so "Clock" with the text "News" shows "Clock -
        // News"; snprintf cuts what does not fit. Kinds other than 0 and 1 leave the title alone.
        std::snprintf(title, sizeof title, "%s - %s", caller->name, text ? text : "");
        SetWindowTextA(frame, title);
    }
    return 0;
}

}  // namespace

extern "C" int BridgeFormatIsImageLike(const ExchangeFormatDescriptor* d) {
    return d->format == 1 || d->format == 3 || d->format == 4 || (d->medium & EXCHANGE_MEDIUM_IMAGE) ||
           (d->options & EXCHANGE_OPTION_IMAGE_LIKE);
}

// Import or export of one format with a built-in endpoint: images and image-like
// formats go to the image endpoint, the rest to the file endpoint.
extern "C" intptr_t BridgeExchangeWithEndpoint(ComponentInstance* host, ComponentInstance* component,
                                               const ExchangeFormatDescriptor* d, int import) {
    if (!d) return 0;
    ComponentExchangeRecord rec;
    ExchangeRecordInit(&rec, d);
    // The record is a copy, so clearing the word of the opposite direction leaves the component's
    // own descriptor untouched.
    if (import)
        rec.format.exportWord = 0;
    else
        rec.format.importWord = 0;
    bool image = BridgeFormatIsImageLike(d);
    ComponentInstance* endpoint = &BridgeEndpoints[image ? BRIDGE_ENDPOINT_IMAGE : BRIDGE_ENDPOINT_FILE];
    // The import word left in the record, not the import argument, decides the order of the
    // partners: component first when it is set, endpoint first otherwise.
    if (rec.format.importWord) return FileEndpointDispatch(component, endpoint, host, &rec);
    return FileEndpointDispatch(endpoint, component, host, &rec);
}

extern "C" intptr_t HostNotify(ComponentInstance* self, ComponentInstance* partner, uint32_t code,
                               uint32_t flags, void* data) {
    // Only the CN_JOB_ codes carry a job record; the other cases read data as their own type and
    // must not touch req.
    JobDataRequest* req = static_cast<JobDataRequest*>(data);
    switch (code) {
    case CN_ATTACH: return hostStart(self);
    case CN_DETACH: return hostStop(self);
    case CN_HOST_EXCHANGE:
        return BridgeExchangeWithEndpoint(self, partner, static_cast<const ExchangeFormatDescriptor*>(data),
                                          flags == 1);
    case CN_SET_DIALOG: self->dialogWindow = data; return 1;
    case CN_MAIN_WINDOW: return reinterpret_cast<intptr_t>(self->mainWindow);
    case CN_HOST_MODULE: return reinterpret_cast<intptr_t>(self->module);
    case CN_SIZE_FRAME: return sizeFrame(partner, data);
    case CN_FRAME_TITLE: return frameTitle(partner, flags, static_cast<const char*>(data));
    case CN_HOST_PATH:
        // The answers point into static buffers that the next start rewrites, so a caller that
        // needs a path longer must copy it.
        switch (flags) {
        case 0: return reinterpret_cast<intptr_t>(g_settingsPath);
        case 1: return reinterpret_cast<intptr_t>(g_registryPath);
        case 3: return reinterpret_cast<intptr_t>(g_programDir);
        default: return 0;
        }
    case CN_HOST_VALUE: return self->hostValue;
    case CN_JOB_SIZE_REQUEST:
        if (!req || !g_callbacks.jobRequest) return 0;
        // Uses the same callback as CN_JOB_READ, with a size of 0 in place of the record's size.
        return g_callbacks.jobRequest(static_cast<int>(req->index), 0, &req->data);
    case CN_JOB_QUERY: {
        // The whole answer goes into the native data pointer (where 2240 takes the
        // kept answer again); the 32-bit size field gets it only when it fits, so a
        // number reads as before and an address is never cut.
        if (!req || !g_callbacks.queryActionData) return 0;
        const intptr_t answer = g_callbacks.queryActionData(static_cast<int>(req->index));
        req->data = reinterpret_cast<void*>(answer);
        // An answer of -1 is stored as 0xFFFFFFFF, while 0x100000000 leaves 0 here and is found in
        // data only.
        req->size = answer >= INT32_MIN && answer <= intptr_t(UINT32_MAX) ? static_cast<uint32_t>(answer) : 0;
        return 0;
    }
    case CN_JOB_COMMAND:
        if (!req || !g_callbacks.jobCommand) return 0;
        return g_callbacks.jobCommand(static_cast<int>(req->index), reinterpret_cast<intptr_t>(req->data),
                                      static_cast<int>(req->size));
    case CN_JOB_READ:
        if (!req || !g_callbacks.jobRequest) return 0;
        return g_callbacks.jobRequest(static_cast<int>(req->index), static_cast<int>(req->size), &req->data);
    case CN_JOB_RELEASE:
        if (!req || !g_callbacks.release) return 0;
        g_callbacks.release(req, nullptr);
        return 1;
    case CN_STATUS_TEXT:
        if (flags == 0 && g_statusWindow) SetWindowTextA(g_statusWindow, data ? static_cast<const char*>(data) : "");
        return 0;
    case CN_HOST_VIDEO:
        // The video endpoint answers 0 until its attach has filled the format record.
        return ComponentSend(&BridgeEndpoints[BRIDGE_ENDPOINT_VIDEO], self, CN_VIDEO_REQUEST, 0, data);
    default: return 0;
    }
}

extern "C" const char* BridgeEndpointSettingsPath(ComponentInstance* host) {
    if (!g_endpointSettingsAsked) {
        // Set before the question is sent, so a missing or too long path is remembered as an empty
        // string and not asked for again until the host stops. The result is never null.
        g_endpointSettingsAsked = true;
        g_endpointSettings[0] = 0;
        const char* p = reinterpret_cast<const char*>(ComponentSend(host, nullptr, CN_HOST_PATH, 0, nullptr));
        if (p) {
            size_t n = strnlen(p, sizeof g_endpointSettings);
            if (n < sizeof g_endpointSettings) std::memcpy(g_endpointSettings, p, n + 1);
        }
    }
    return g_endpointSettings;
}

extern "C" intptr_t NullEndpointNotify(ComponentInstance* self, ComponentInstance* partner, uint32_t code,
                                       uint32_t, void*) {
    return bridge::EndpointLifecycle(self, partner, code, EXCHANGE_NULL_FORMATS, ExchangeNullFormats);
}

extern "C" void BridgeSetHostCallbacks(const BridgeHostCallbacks* callbacks) {
    // The table is copied, so the caller's structure need not outlive the call. Null clears it,
    // after which the job codes answer 0.
    if (callbacks)
        g_callbacks = *callbacks;
    else
        g_callbacks = BridgeHostCallbacks{};
}

extern "C" intptr_t BridgeHostStart(void* mainWindow, void* hostModule) {
    ComponentInstance* host = &BridgeHostInstance;
    // The instance must be complete before CN_ATTACH is sent, because hostStart finds the program
    // folder and the accelerators through its module.
    host->notify = HostNotify;
    host->mainWindow = mainWindow;
    host->module = hostModule;
    host->secondModule = BridgeOwnModule();
    return ComponentSend(host, host, CN_ATTACH, 0, nullptr);
}

extern "C" intptr_t BridgeHostStop(void) { return ComponentSend(&BridgeHostInstance, &BridgeHostInstance, CN_DETACH, 0, nullptr); }

extern "C" void BridgeSetStatusWindow(void* window) { g_statusWindow = static_cast<HWND>(window); }

extern "C" uint32_t BridgeScrapbookMessage(void) { return g_scrapbookMessage; }

// To have an effect on secondModule, this must come before BridgeHostStart, which copies the
// handle there.
extern "C" void BridgeSetOwnModule(void* module) { g_ownModule = static_cast<HMODULE>(module); }

extern "C" void* BridgeOwnModule(void) {
    if (!g_ownModule)
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&HostNotify), &g_ownModule);
    return g_ownModule;
}
