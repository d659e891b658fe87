// The manager's settings in the registry, under a key of HKEY_CURRENT_USER.
#pragma once

#include <string>

#include "manager_settings.h"

namespace hivekeeper {

constexpr char kSettingsKey[] = "Software\\Velmora\\hivekeeper";

// Keys are opened with full access, retried read-only when that is denied; writing
// creates missing keys. String values are read into a buffer of kMaxPath + 1 bytes.
class RegistrySettingsStore : public SettingsStore {
public:
    explicit RegistrySettingsStore(std::string base = kSettingsKey) : m_base(std::move(base)) {}
    std::optional<uint32_t> ReadDword(const char* key, const std::string& name) override;
    std::optional<std::string> ReadPath(const char* key, const std::string& name) override;
    void WriteDword(const char* key, const std::string& name, uint32_t value) override;
    void WriteString(const char* key, const std::string& name, const std::string& value) override;

private:
    std::string m_base;
};

}  // namespace hivekeeper
