// Finding, loading and unloading a component's library.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "component_records.h"
#include "tundra32.h"

namespace {

// Copies text into a field of size bytes; false (field unchanged) when it does not fit.
bool copyBounded(char* field, size_t size, const char* text) {
    // The length excludes the closing zero, so a text of exactly size characters is refused.
    size_t n = std::strlen(text);
    if (n >= size) return false;
    std::memcpy(field, text, n + 1);
    return true;
}

// a + b into out (size bytes); false when the result would not fit.
bool joinBounded(char* out, size_t size, const char* a, const char* b) {
    // Both lengths are taken before anything is written, and memmove lets out be the same buffer
    // as a. b must not overlap out.
    size_t na = std::strlen(a), nb = std::strlen(b);
    if (na + nb >= size) return false;
    std::memmove(out, a, na);
    std::memcpy(out + na, b, nb + 1);
    return true;
}

// The later of the two separator kinds wins, so "C:\fx/a.dll" gives "a.dll", and a path ending in
// a separator gives "". The result points into path; callers compare the two pointers to learn
// whether there was a folder.
const char* baseName(const char* path) {
    const char* b1 = std::strrchr(path, '\\');
    const char* b2 = std::strrchr(path, '/');
    const char* b = b1 > b2 ? b1 : b2;
    return b ? b + 1 : path;
}

// The folder part of a path, with its separator ("" when it has none).
void folderOf(const char* path, char* out, size_t size) {
    // A folder that does not fit becomes "" instead of a cut path. Callers test the first
    // character before using it.
    size_t n = static_cast<size_t>(baseName(path) - path);
    if (n >= size) n = 0;
    std::memcpy(out, path, n);
    out[n] = 0;
}

// readValue hands the registry's type number on unchanged, so these constants have to equal the
// Windows ones.
static_assert(COMPONENT_VALUE_TEXT == REG_SZ && COMPONENT_VALUE_EXPANDABLE_TEXT == REG_EXPAND_SZ &&
              COMPONENT_VALUE_NUMBER == REG_DWORD && COMPONENT_VALUE_BIG_ENDIAN_NUMBER == REG_DWORD_BIG_ENDIAN &&
              COMPONENT_VALUE_TEXT_LIST == REG_MULTI_SZ);

// A value of the key read whole at its real size (the bytes kept until the next read).
struct KeyValues {
    // Borrowed: fromRegistry opens and closes it.
    HKEY key;
    std::vector<BYTE> bytes;
};

// Asks for the size first, then reads into a buffer of that size. The data pointer given out is
// good only until the next call, which reuses the buffer.
int readValue(void* context, const char* name, ComponentRegistryValue* value) {
    auto* k = static_cast<KeyValues*>(context);
    DWORD type = 0, cb = 0;
    if (RegQueryValueExA(k->key, name, nullptr, &type, nullptr, &cb) != ERROR_SUCCESS) return 0;
    // The extra zero byte gives even an empty value a real buffer and closes text stored without
    // its zero. It is not counted in the size reported.
    k->bytes.assign(size_t(cb) + 1, 0);
    DWORD got = cb;
    // A value that grew between the two calls no longer fits and counts as absent.
    if (RegQueryValueExA(k->key, name, nullptr, &type, k->bytes.data(), &got) != ERROR_SUCCESS || got > cb) return 0;
    value->type = type;
    value->data = k->bytes.data();
    value->size = got;
    return 1;
}

// Steps 2 and 4: the library's base name in the install folder.
bool fromInstallFolder(ComponentRecord* r) {
    // A bare file name may always be looked for in the install folder; a path that already has a
    // folder only with the INSTALL_ALWAYS flag.
    const char* base = baseName(r->Path);
    if (base != r->Path && !(r->flags & COMPONENT_FLAG_INSTALL_ALWAYS)) return false;
    char dir[MAX_PATH];
    if (!ComponentInstallFolder(dir, sizeof dir, 0)) return false;
    // base points into r->Path, so the new path is built apart and copied back once it is known to
    // fit. On failure Path is unchanged.
    char joined[COMPONENT_PATH_SIZE];
    if (!joinBounded(joined, sizeof joined, dir, base)) return false;
    std::memcpy(r->Path, joined, std::strlen(joined) + 1);
    return true;
}

// True means the component's key exists, even if it held no usable value. The values may replace
// the flags too, which changes what ComponentLoad does afterwards.
bool fromRegistry(ComponentRecord* r) {
    HKEY apps = nullptr, sub = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, COMPONENT_APPS_KEY, 0, KEY_READ, &apps) != ERROR_SUCCESS) return false;
    LONG rc = RegOpenKeyExA(apps, r->name, 0, KEY_READ, &sub);
    RegCloseKey(apps);
    if (rc != ERROR_SUCCESS) return false;
    KeyValues values{sub, {}};
    ComponentReadRegistryValues(r, readValue, &values);
    RegCloseKey(sub);
    return true;
}

void report(const ComponentRecord* r, const char* text) {
    if (r->flags & COMPONENT_FLAG_REPORT)
        TundraMessageBox(nullptr, MB_OK | MB_ICONWARNING | MB_TASKMODAL, 0, r->name, text);
}

}  // namespace

extern "C" int ComponentInstallFolder(char* folder, size_t size, int cutAtPercent) {
    if (!folder || size == 0) return 0;
    folder[0] = 0;
    // The buffer is one byte larger than the size given to the registry call, leaving room for a
    // closing zero. A longer command makes the call fail, and folder stays "".
    char cmd[MAX_PATH + 1] = {};
    LONG cb = MAX_PATH;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, COMPONENT_SHELL_OPEN_KEY, cmd, &cb) != ERROR_SUCCESS) return 0;
    cmd[MAX_PATH] = 0;
    return ComponentFolderOfOpenCommand(cmd, folder, size, cutAtPercent);
}

// Settles the path, loads the library, then looks up its notify function. Without an instance it
// stops after the path lookup and returns whether that succeeded. 1 with an instance means module
// and notify are both set.
extern "C" int ComponentLoad(ComponentRecord* r, ComponentInstance* instance, void* hostModule) {
    if (!r) return 0;
    r->Path[COMPONENT_PATH_SIZE - 1] = 0;
    r->NotifyFunc[COMPONENT_NOTIFY_NAME_SIZE - 1] = 0;
    r->name[COMPONENT_NAME_SIZE - 1] = 0;

    // The first source that succeeds ends the search. The flags are read again at each step, so a
    // registry value can switch the fallback on or off.
    bool found = false;
    if (r->flags & COMPONENT_FLAG_INSTALL_FIRST) found = fromInstallFolder(r);
    if (!found && (r->flags & COMPONENT_FLAG_REGISTRY)) found = fromRegistry(r);
    if (!found && (r->flags & COMPONENT_FLAG_INSTALL_FALLBACK)) found = fromInstallFolder(r);
    if (!instance) return found ? 1 : 0;
    if (!(r->Type & 1u)) return 0;

    // The current directory belongs to the whole process and is changed below, so it is kept here
    // to be put back.
    char savedDir[MAX_PATH];
    DWORD savedLen = GetCurrentDirectoryA(sizeof savedDir, savedDir);
    bool haveSaved = savedLen > 0 && savedLen < sizeof savedDir;

    // Relative paths are taken from the host program's folder.
    char full[MAX_PATH] = {};
    DWORD n = GetFullPathNameA(r->Path, sizeof full, full, nullptr);
    bool haveFull = n > 0 && n < sizeof full;
    // A difference means Path was relative or not in normal form. It is then resolved again from
    // the host's folder: "fx.dll" with a host in C:\Host becomes C:\Host\fx.dll.
    if (haveFull && std::strcmp(full, r->Path) != 0) {
        char hostFile[MAX_PATH], hostDir[MAX_PATH];
        DWORD hn = GetModuleFileNameA(static_cast<HMODULE>(hostModule), hostFile, sizeof hostFile);
        // A length equal to the buffer size means the name was cut.
        if (hn > 0 && hn < sizeof hostFile) {
            folderOf(hostFile, hostDir, sizeof hostDir);
            if (hostDir[0] && SetCurrentDirectoryA(hostDir)) {
                n = GetFullPathNameA(r->Path, sizeof full, full, nullptr);
                haveFull = n > 0 && n < sizeof full;
            }
        }
    }

    HMODULE module = nullptr;
    DWORD error = 0;
    const char* loadedFrom = nullptr;
    char found2[MAX_PATH] = {};
    if (haveFull) {
        char dir[MAX_PATH];
        folderOf(full, dir, sizeof dir);
        // Windows also searches the current directory for libraries, so those lying beside the
        // component can be found while it loads.
        if (dir[0]) SetCurrentDirectoryA(dir);
        module = LoadLibraryA(full);
        if (module) loadedFrom = full;
    }
    if (!module) {
        error = GetLastError();
        const char* file = baseName(r->Path);
        // Second try: only the file name, along the system's search path. A path ending in a
        // separator has no file name and skips this.
        DWORD sn = file[0] ? SearchPathA(nullptr, file, nullptr, sizeof found2, found2, nullptr) : 0;
        if (sn > 0 && sn < sizeof found2) {
            char dir[MAX_PATH];
            folderOf(found2, dir, sizeof dir);
            if (dir[0]) SetCurrentDirectoryA(dir);
            module = LoadLibraryA(found2);
            if (module) loadedFrom = found2;
        }
    }
    if (!module) {
        // Last try: the path as it stands, searched by the loader itself. loadedFrom stays null,
        // so nothing is written back.
        module = LoadLibraryA(r->Path);
        if (!module) error = GetLastError();
    }
    if (module && loadedFrom && (r->flags & COMPONENT_FLAG_WRITE_BACK))
        copyBounded(r->Path, sizeof r->Path, loadedFrom);
    // Done before any return below, so success and failure both leave the directory as it was.
    if (haveSaved) SetCurrentDirectoryA(savedDir);

    char text[COMPONENT_PATH_SIZE + COMPONENT_NAME_SIZE * 2 + 64];
    if (!module) {
        std::snprintf(text, sizeof text, "Could not load %s (%s);  Error %ld", r->name, r->Path,
                      static_cast<long>(error));
        report(r, text);
        return 0;
    }
    // Stored before the notify lookup, so that ComponentUnload can still release the library when
    // that lookup fails.
    r->module = module;
    instance->module = module;
    FARPROC entry = r->NotifyFunc[0] ? GetProcAddress(module, r->NotifyFunc) : nullptr;
    if (!entry) {
        error = GetLastError();
        std::snprintf(text, sizeof text, "Could not find %s in %s (%s);  Error %ld", r->NotifyFunc, r->name,
                      r->Path, static_cast<long>(error));
        report(r, text);
        return 0;
    }
    instance->notify = reinterpret_cast<ComponentNotify>(reinterpret_cast<void*>(entry));
    // Values the caller has already set in the instance win over the record's.
    if (instance->id == 0) instance->id = r->Id;
    if (instance->name[0] == 0) std::memcpy(instance->name, r->name, sizeof instance->name);
    // Points into the record, which must therefore outlive the instance's use of it.
    if (!instance->privateData) instance->privateData = &r->privateData;
    return 1;
}

// The library goes first, so its detach code can still reach the private data. Clearing the
// module, value and flag makes a second call do nothing.
extern "C" void ComponentUnload(ComponentRecord* r) {
    if (!r) return;
    if (r->module) FreeLibrary(static_cast<HMODULE>(r->module));
    r->module = nullptr;
    if (r->flags & COMPONENT_FLAG_PRIVATE_ALLOCATED) {
        std::free(reinterpret_cast<void*>(r->privateData.value));
        r->privateData.value = 0;
        r->flags &= ~COMPONENT_FLAG_PRIVATE_ALLOCATED;
    }
}
