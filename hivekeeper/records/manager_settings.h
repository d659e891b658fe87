// The manager dialog's platform-free rules: the category table, the category boxes'
// pairing, the label compaction, the stored settings with their range checks and the
// window-position clamp. The settings are read and written through a SettingsStore
// (the registry on Windows, a table in tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hivekeeper {

// The third argument of the export.
enum ManagerFlags : unsigned {
    kFlagAbout = 1,      // the About box is available
    kFlagMenuBar = 2,    // menu 139, no "&Help" button, 20 pixels taller
    kFlagSystemMenu = 4, // the caption keeps its system menu
    kFlagTextured = 8,   // texture brush and textured buttons
    kFlagExitButton = 16 // "&Close" reads "E&xit"
};

struct LibraryCategory {
    int category;       // the number records carry in their keys
    const char* name;   // display name, also the value name under "Categories"
};
constexpr int kCategoryRows = 12;
extern const LibraryCategory kLibraryCategories[kCategoryRows];

// After one side's category box changed to newCategory: whether the other side's box
// follows it. Only "CG Animation FX" (2) and "Digital Video Effects" (11) may face
// each other.
bool OtherSideFollows(int newCategory, int otherCategory);

// A file label's path cut to width pixels: whole when it fits, else the longest head
// beside "..." + the last separator and part, or that tail alone cut with "...".
std::string CompactPathLabel(const std::string& path, int width,
                             const std::function<int(const std::string&)>& measure);

// The file dialogs' new initial directory after a path was chosen.
std::string InitialDirectoryOf(const std::string& path);

// A window's left and top edge brought into 0 .. screen - 10.
void ClampWindowOrigin(int* left, int* top, int screenWidth, int screenHeight);

// A string value as the store returned it: bytes (not necessarily terminated), whether
// the value had a string type, and whether it fitted the read buffer. Gives the path
// when it fits kMaxPath characters and keeps the path rules.
std::optional<std::string> StoredPath(const char* data, size_t size, bool isString, bool fitted);

// Raw access to the settings; key names are relative to the library's own key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<uint32_t> ReadDword(const char* key, const std::string& name) = 0;
    // The path value read into a buffer of kMaxPath + 1 bytes (nothing when missing).
    virtual std::optional<std::string> ReadPath(const char* key, const std::string& name) = 0;
    virtual void WriteDword(const char* key, const std::string& name, uint32_t value) = 0;
    virtual void WriteString(const char* key, const std::string& name, const std::string& value) = 0;
};

constexpr int kRecentFiles = 5;

struct ManagerSettings {
    bool categoryShown[kCategoryRows] = {};
    int categoryIndex[2] = {0, 0};   // selected row of the left and right category box
    int conflictMode = 0;            // 0 renumber source .. 3 skip
    int automatic = 0;               // 0 prompt, 1 automatic
    std::vector<std::string> recent[2];
    std::string initialDirectory;
    bool hasWindow = false;
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The start-up check: true when every category value is present and 0.
bool CategoriesAllHidden(SettingsStore& store);

// Reads every value with its default; a row index beyond the shown rows gives 0.
ManagerSettings LoadManagerSettings(SettingsStore& store);
// Writes what the dialog keeps on destruction: options, both rows, at most five recent
// files per side, the initial directory and the rectangle.
void SaveManagerSettings(SettingsStore& store, const ManagerSettings& settings);

}  // namespace hivekeeper
