// Engine settings through the platform: the settings file beside the engine
// (private-profile functions), the capture-board probe and the registry.
#include <windows.h>

#include <cstring>

#include <string>

#include "engine_settings.h"
#include "window/engine/settings_path.h"

namespace {

// Ties the settings reader to one file. The path should be a full one, since the private-profile
// functions look for a bare file name in the Windows directory.
class ProfileFileSource : public SettingsSource {
public:
    explicit ProfileFileSource(const char* path) : path_(path ? path : "") {}
    bool exists() override { return GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }
    int getInt(const char* section, const char* key, int def) override {
        // The function returns an unsigned value; the cast brings a negative setting back to its
        // sign.
        return int(GetPrivateProfileIntA(section, key, def, path_.c_str()));
    }
    std::string getString(const char* section, const char* key, const char* def, int maxChars) override {
        // maxChars includes the terminating zero, so 8 yields at most 7 characters. Zero or less
        // still gets one byte, which gives an empty string.
        std::string buf(size_t(maxChars > 0 ? maxChars : 1), '\0');
        DWORD n = GetPrivateProfileStringA(section, key, def ? def : "", buf.data(), DWORD(buf.size()), path_.c_str());
        buf.resize(n);
        return buf;
    }
    void writeString(const char* section, const char* key, const char* value) override {
        // A null value removes the key from the section.
        WritePrivateProfileStringA(section, key, value, path_.c_str());
    }

private:
    std::string path_;
};

HMODULE engineModule() {
    HMODULE m = nullptr;
    // Looking up by an address in this code finds the module that contains it, even when that is a
    // DLL inside another program. The reference count stays unchanged, so there is nothing to
    // free.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&engineModule), &m);
    return m;
}

std::string settingsPath() {
    // Tests keep their settings file in a folder of their own.
    char work[MAX_PATH] = {};
    DWORD w = GetEnvironmentVariableA("TD_WORK_DIR", work, MAX_PATH);
    // "\velmor.ini" and its zero take 12 bytes, so the limit keeps the whole path within MAX_PATH.
    // An empty or longer folder name falls through to the module's folder.
    if (w > 0 && w < MAX_PATH - 12) return std::string(work) + "\\velmor.ini";
    char module[MAX_PATH] = {};
    GetModuleFileNameA(engineModule(), module, MAX_PATH);
    char path[MAX_PATH + 16];
    ConfigSettingsFilePathFrom(module, path, sizeof path);
    return path;
}

}  // namespace

std::string ConfigSettingsFileInUse() { return settingsPath(); }

char* ConfigSettingsFilePath(void* module, char* buffer, size_t size) {
    char name[MAX_PATH] = {};
    GetModuleFileNameA(static_cast<HMODULE>(module), name, MAX_PATH);
    return ConfigSettingsFilePathFrom(name, buffer, size);
}

// Returns -1 when the probe device cannot be opened, 0 when no slot matches, and 1 or 2 for the
// two known combinations.
int DetectCaptureBoard() {
    HANDLE h = CreateFileA("\\\\.\\busprobe0", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    auto ask = [&](int slot, int function, uint16_t* vendor, uint16_t* device) {
        uint16_t in[3] = {uint16_t(slot), uint16_t(function), 0};
        uint8_t out[256] = {};
        DWORD got = 0;
        // Both identifiers are needed, so an answer of fewer than 4 bytes counts as none.
        if (!DeviceIoControl(h, 0x830021C0, in, sizeof in, out, sizeof out, &got, nullptr) || got < 4) return false;
        std::memcpy(vendor, out, 2);
        std::memcpy(device, out + 2, 2);
        return *vendor != 0xFFFF;
    };
    int result = 0;
    // The search ends at the first slot that matches; slots whose function 1 does not answer are
    // skipped.
    for (int slot = 1; slot <= 31 && !result; ++slot) {
        uint16_t v, d;
        if (!ask(slot, 1, &v, &d)) continue;
        if (v == 0x102B && d == 0x051A) {
            // Each successful query overwrites v and d, so the left-to-right order matters: a pair
            // is compared before the next function is asked, and a failed query ends the chain
            // before its values are read.
            if (ask(slot, 2, &v, &d) && v == 0x102B && d == 0x8000 && ask(slot, 3, &v, &d) && v == 0x1131 &&
                d == 0x5400)
                result = 1;
        } else if (v == 0x102B && d == 0x8000) {
            if (ask(slot, 2, &v, &d) && v == 0x9004 && d == 0x8078) result = 2;
        }
    }
    CloseHandle(h);
    return result;
}

int ConfigReadSettingsFile(int mode, const char* path) {
    ProfileFileSource src(path);
    return ConfigReadSettingsFrom(src, mode);
}

// Returns 1 on every path: a missing settings file or board does not stop the start.
int ConfigLoadSettings(int mode) {
    std::string path = settingsPath();
    ProfileFileSource src(path.c_str());
    if (!ConfigReadSettingsFrom(src, mode)) {
        // When the read fails, the blend tables are built here so that the engine can go on
        // without a file.
        ConfigBuildBlendTables(mode);
        CgShowEngineMessage(2757, "No configuration file detected!", "Warning in pagecore.dll", MSG_OWNER_HOST);
    }
    ConfigReadToolkitSections(src);
    // Both -1 and 0 end here, so the registry is consulted only when a board was found.
    if (DetectCaptureBoard() < 1) return 1;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\REELB2\\BACKPLANE0\\SETTINGS", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 1;
    // size goes in as the room available and comes back as the length stored; a value that is not
    // exactly four bytes long is ignored.
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExA(key, "AspectRatio", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        size == sizeof value)
        ConfigApplyAspectRatioValue(value);
    RegCloseKey(key);
    return 1;
}

std::string ConfigReadText(const char* section, const char* key, const char* def, int maxChars) {
    // The path is worked out afresh on each call, so nothing has to be loaded first.
    return ProfileFileSource(settingsPath().c_str()).getString(section, key, def, maxChars);
}

void ConfigSaveSettings() {
    std::string path = settingsPath();
    ProfileFileSource src(path.c_str());
    ConfigSaveSettingsTo(src);
}

void ConfigSaveSafeTitleArea() {
    std::string path = settingsPath();
    ProfileFileSource src(path.c_str());
    ConfigSaveSafeTitleAreaTo(src);
}
