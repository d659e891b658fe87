/*
 * Holds the manager dialog's rules that need no window: the category table, path labels, the
 * window clamp and the stored settings. Loading and saving go through a SettingsStore and share
 * the key and name constants and the two numbered-name builders below, so both must keep the same
 * names and order. Loading turns missing or out-of-range numbers into 0, whereas saving writes the
 * values as given. StoredPath turns raw string bytes into a checked path or nothing.
 */
#include "manager_settings.h"

#include <cstdio>
#include <cstring>

#include "library_records.h"

namespace hivekeeper {

const LibraryCategory kLibraryCategories[kCategoryRows] = {
    {1, "Velmora Layouts"},   {2, "CG Animation FX"},       {3, "Switcher Effects"},
    {4, "Digital Store Folios"}, {5, "News Edit Tables"},   {6, "Paint Brushes"},
    {7, "External DVEs"},     {8, "Favorite Paint Brushes"}, {9, "Brush Icons"},
    {10, "Paint Textures"},   {11, "Digital Video Effects"}, {14, "Styles"},
};

namespace {
const char kCategoriesKey[] = "Categories";
const char kCopyOptionsKey[] = "Copy Options";
const char kRecentKey[] = "MRU Files";
const char kFileOpenKey[] = "File Open";
const char kWindowsKey[] = "Windows";
const char* const kIndexNames[2] = {"Left Index", "Right Index"};
const char* const kSideNames[2] = {"Left", "Right"};

bool FacesAnything(int category) { return category == 2 || category == 11; }

std::string Numbered(const char* format, const char* word, int n) {
    char buf[64];
    snprintf(buf, sizeof buf, format, word, n);
    return buf;
}
std::string RecentName(int side, int n) { return Numbered("%s %d", kSideNames[side], n); }
std::string WindowName(int n) { return Numbered("%s pos %d", "Main Window", n); }

// The comparison is unsigned and comes before the cast, so a stored 0xFFFFFFFF gives 0 rather than
// a negative index.
int InRange(std::optional<uint32_t> value, uint32_t last) {
    return value && *value <= last ? static_cast<int>(*value) : 0;
}
}  // namespace

// False only when both numbers are in {2, 11}: 2 against 11 leaves the other box alone, while 2
// against 5 makes it follow.
bool OtherSideFollows(int newCategory, int otherCategory) {
    return !(FacesAnything(newCategory) && FacesAnything(otherCategory));
}

std::string CompactPathLabel(const std::string& path, int width,
                             const std::function<int(const std::string&)>& measure) {
    auto fits = [&](const std::string& s) { return measure(s) <= width; };
    if (fits(path)) return path;
    size_t sep = path.find_last_of("\\/");
    std::string head = sep == std::string::npos ? std::string() : path.substr(0, sep);
    std::string tail = sep == std::string::npos ? path : "..." + path.substr(sep);
    // A path without a separator always enters this branch, because its tail is the whole path
    // that has just failed to fit.
    if (!fits(tail)) {
        // The tail alone is too wide: cut it from its end, with "...", until it fits.
        for (size_t keep = tail.size(); keep-- > 0;) {
            std::string cut = tail.substr(0, keep) + "...";
            if (fits(cut)) return cut;
        }
        // Reached when even "..." alone is wider than the label.
        return std::string();
    }
    // The longest head that still fits beside the tail.
    size_t lo = 0, hi = head.size();
    // Every head of length lo fits, starting with the empty one, since the tail was found to fit.
    // Rounding mid up is needed for progress: with lo 3 and hi 4, rounding down would give 3 again
    // and never end. The search relies on a longer head never measuring narrower.
    while (lo < hi) {
        size_t mid = (lo + hi + 1) / 2;
        if (fits(head.substr(0, mid) + tail)) lo = mid; else hi = mid - 1;
    }
    return head.substr(0, lo) + tail;
}

std::string InitialDirectoryOf(const std::string& path) {
    size_t slash = path.rfind('\\');
    if (slash != std::string::npos) return path.substr(0, slash);
    size_t colon = path.rfind(':');
    if (colon != std::string::npos) return path.substr(0, colon + 1);
    return std::string();
}

void ClampWindowOrigin(int* left, int* top, int screenWidth, int screenHeight) {
    // The inner test covers a screen under 10 pixels, whose limit would be negative. At width 1920
    // the limit is 1910, so 1915 becomes 1910 and -5 becomes 0.
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? (hi < 0 ? 0 : hi) : v; };
    *left = clamp(*left, screenWidth - 10);
    *top = clamp(*top, screenHeight - 10);
}

std::optional<std::string> StoredPath(const char* data, size_t size, bool isString, bool fitted) {
    if (!isString || !fitted || !data) return std::nullopt;
    // The value need not be terminated: it ends at its first zero or its size.
    const void* zero = memchr(data, 0, size);
    size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size;
    std::string path(data, length);
    // A path of exactly kMaxPath characters is still accepted.
    if (path.size() > static_cast<size_t>(kMaxPath) || !IsValidPath(path)) return std::nullopt;
    return path;
}

bool CategoriesAllHidden(SettingsStore& store) {
    for (const LibraryCategory& row : kLibraryCategories) {
        std::optional<uint32_t> value = store.ReadDword(kCategoriesKey, row.name);
        if (!value || *value != 0) return false;   // a missing value counts as 1
    }
    return true;
}

ManagerSettings LoadManagerSettings(SettingsStore& store) {
    ManagerSettings s;
    int rows = 0;
    for (int i = 0; i < kCategoryRows; ++i) {
        std::optional<uint32_t> value = store.ReadDword(kCategoriesKey, kLibraryCategories[i].name);
        s.categoryShown[i] = value && *value == 1;
        // Counts the shown rows, because the stored index is checked against these and not against
        // the whole table.
        rows += s.categoryShown[i];
    }
    for (int side = 0; side < 2; ++side) {
        // Without the test for 0 rows, rows - 1 would turn into the largest unsigned value and let
        // every index pass. With 3 rows shown, 2 is kept and 5 becomes 0.
        s.categoryIndex[side] = rows > 0 ? InRange(store.ReadDword(kCategoriesKey, kIndexNames[side]), rows - 1) : 0;
        for (int n = 0; n < kRecentFiles; ++n) {
            std::optional<std::string> path = store.ReadPath(kRecentKey, RecentName(side, n));
            if (!path || path->empty()) break;   // the list stops at the first empty or invalid path
            s.recent[side].push_back(*path);
        }
    }
    s.conflictMode = InRange(store.ReadDword(kCopyOptionsKey, "Renumber"), 3);
    s.automatic = InRange(store.ReadDword(kCopyOptionsKey, "Prompt"), 1);
    s.initialDirectory = store.ReadPath(kFileOpenKey, "Initial Directory").value_or(std::string());
    // The position in this array is the number in the value's name, so it must match the order in
    // SaveManagerSettings.
    int* edges[4] = {&s.top, &s.left, &s.bottom, &s.right};
    for (int n = 0; n < 4; ++n) {
        *edges[n] = static_cast<int32_t>(store.ReadDword(kWindowsKey, WindowName(n)).value_or(0));
        // One nonzero edge is enough; four missing or zero values mean that no rectangle was
        // stored.
        s.hasWindow = s.hasWindow || *edges[n] != 0;
    }
    return s;
}

void SaveManagerSettings(SettingsStore& store, const ManagerSettings& s) {
    store.WriteDword(kCopyOptionsKey, "Renumber", static_cast<uint32_t>(s.conflictMode));
    store.WriteDword(kCopyOptionsKey, "Prompt", static_cast<uint32_t>(s.automatic));
    for (int side = 0; side < 2; ++side) {
        store.WriteDword(kCategoriesKey, kIndexNames[side], static_cast<uint32_t>(s.categoryIndex[side]));
        // Stops at the last number that loading reads, even if the list is longer.
        for (size_t n = 0; n < s.recent[side].size() && n < static_cast<size_t>(kRecentFiles); ++n)
            store.WriteString(kRecentKey, RecentName(side, static_cast<int>(n)), s.recent[side][n]);
    }
    store.WriteString(kFileOpenKey, "Initial Directory", s.initialDirectory);
    const int edges[4] = {s.top, s.left, s.bottom, s.right};
    // Negative edges survive the trip through the unsigned value, as loading casts them back to
    // int32_t.
    for (int n = 0; n < 4; ++n) store.WriteDword(kWindowsKey, WindowName(n), static_cast<uint32_t>(edges[n]));
}

}  // namespace hivekeeper
