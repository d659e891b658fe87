/*
 * Stores settings as registry values below a base path for the current user. Each call opens its
 * key, transfers one value and closes the key again, so no handle is kept between calls. A read
 * that finds no usable value returns nullopt, leaving the choice of a default to the caller.
 */
#include "registry_settings.h"

#include <windows.h>

#include "library_records.h"

namespace hivekeeper {

namespace {
// The caller closes the returned key. Only a denied open is retried; a missing key gives null at
// once.
HKEY OpenForReading(const std::string& path) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (rc == ERROR_ACCESS_DENIED) rc = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

// Errors are not reported: if the key cannot be opened or created, the call returns with nothing
// written.
void Write(const std::string& path, const std::string& name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}
}  // namespace

std::optional<uint32_t> RegistrySettingsStore::ReadDword(const char* key, const std::string& name) {
    HKEY k = OpenForReading(m_base + "\\" + key);
    if (!k) return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof value;
    LONG rc = RegQueryValueExA(k, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(k);
    // Type and size are both checked, so a four-byte REG_BINARY value is refused as well.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return std::nullopt;
    return value;
}

std::optional<std::string> RegistrySettingsStore::ReadPath(const char* key, const std::string& name) {
    HKEY k = OpenForReading(m_base + "\\" + key);
    if (!k) return std::nullopt;
    char buffer[kMaxPath + 1];
    DWORD type = 0, size = sizeof buffer;
    LONG rc = RegQueryValueExA(k, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(k);
    // ERROR_MORE_DATA is let through, so that StoredPath judges a value too long for the buffer
    // instead of it being treated as missing.
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return std::nullopt;
    bool fitted = rc == ERROR_SUCCESS && size <= sizeof buffer;
    // Registry strings need not end in a terminator, so the byte count goes along. When the value
    // did not fit, size holds the length needed and not the bytes read, so 0 is passed.
    return StoredPath(buffer, fitted ? size : 0, type == REG_SZ || type == REG_EXPAND_SZ, fitted);
}

void RegistrySettingsStore::WriteDword(const char* key, const std::string& name, uint32_t value) {
    DWORD v = value;
    Write(m_base + "\\" + key, name, REG_DWORD, &v, sizeof v);
}

void RegistrySettingsStore::WriteString(const char* key, const std::string& name, const std::string& value) {
    // The size of a REG_SZ value includes its terminator: a path of 4 characters is written as 5
    // bytes.
    Write(m_base + "\\" + key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

}  // namespace hivekeeper
