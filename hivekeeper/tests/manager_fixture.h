// A manager over two real datakeep files in a temporary folder: a platform of
// std::filesystem calls that logs its message boxes, sorted lists of lines and
// scripted dialogs.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <filesystem>
#include <fstream>
#include <set>

#include "datakeep.h"
#include "manager_ops.h"
#include "td_testsupport.h"

namespace hivetest {

using namespace hivekeeper;
namespace fs = std::filesystem;

// Replaces the manager's surroundings so that its operations run without a window but on real
// files. TestPlatform answers file questions from the disk and logs each message as a Box,
// TestList stands for a list box, and TestDialogs plays back scripted prompts. ManagerTest ties
// them into a left and a right side that share one platform and one manager. A test writes files
// with MakeFile, opens them with Open, which also fills the lists, runs an operation, and compares
// lists, records and logged boxes. Databases must be closed before their files are reopened by
// path or removed.
struct Box {
    std::string text, caption;
    unsigned type;
};

class TestPlatform : public LibraryPlatform {
public:
    std::vector<Box> boxes;
    // Returned by every message box, questions included, so a test sets it before the operation
    // that asks.
    int answer = kAnswerOk;
    // Compared as plain strings: a test must insert the same spelling of the path that it later
    // opens.
    std::set<std::string> openElsewhere;
    int copies = 0;

    bool FileExists(const std::string& path) override { return fs::is_regular_file(path); }
    bool OpenExclusively(const std::string& path) override { return !openElsewhere.count(path); }
    bool IsReadOnly(const std::string& path) override {
        std::error_code ec;
        auto st = fs::status(path, ec);
        // A missing file, or one whose status cannot be read, counts as read-only too; otherwise
        // the owner's write bit decides.
        return ec || !fs::exists(st) || (st.permissions() & fs::perms::owner_write) == fs::perms::none;
    }
    // Times on a counter: a copy's creation time is the moment it was made, any
    // other file's is the start of the clock.
    std::map<std::string, uint64_t> created;
    uint64_t clock = 1;
    bool CreationTime(const std::string& path, uint64_t* time) override {
        if (!fs::is_regular_file(path)) return false;
        auto it = created.find(path);
        *time = it == created.end() ? 0 : it->second;
        return true;
    }
    // Each call moves the clock on, so no two calls give the same time: the first returns 2, the
    // next 3.
    uint64_t Now() override { return ++clock; }
    bool CopyWithFreshTimes(const std::string& from, const std::string& to, std::string* error) override {
        std::error_code ec;
        // copy_file without an overwrite option fails when the target exists, so an old copy is
        // removed first. An error of the removal is overwritten by the result of the copy.
        fs::remove(to, ec);
        fs::copy_file(from, to, ec);
        if (ec) {
            *error = ec.message();
            return false;
        }
        created[to] = Now();
        ++copies;
        return true;
    }
    int ShowMessage(void*, const std::string& text, const std::string& caption, unsigned type) override {
        boxes.push_back({text, caption, type});
        return answer;
    }
    void WaitCursor(bool) override {}

    std::string LastText() const { return boxes.empty() ? std::string() : boxes.back().text; }
};

// A sorted list of lines as the list box keeps them.
class TestList : public RecordList {
public:
    struct Item {
        std::string line;
        uint32_t key;
        bool selected;
    };
    std::vector<Item> items;
    int caret = -1;

    int Count() override { return (int)items.size(); }
    std::string Line(int i) override { return items[(size_t)i].line; }
    uint32_t Key(int i) override { return items[(size_t)i].key; }
    bool IsSelected(int i) override { return items[(size_t)i].selected; }
    void Deselect(int i) override { items[(size_t)i].selected = false; }
    int Caret() override { return caret; }
    int AddLine(const std::string& line, uint32_t key) override {
        // upper_bound puts a line after those equal to it. Lines begin with a zero-padded number,
        // so text order is number order.
        auto it = std::upper_bound(items.begin(), items.end(), line,
                                   [](const std::string& l, const Item& x) { return l < x.line; });
        int i = (int)(it - items.begin());
        items.insert(it, {line, key, false});
        return i;
    }
    void RemoveLine(int i) override {
        items.erase(items.begin() + i);
        if (caret == i) caret = -1;
        else if (caret > i) --caret;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> r;
        for (auto& x : items) r.push_back(x.line);
        return r;
    }
    void SelectAll() {
        for (auto& x : items) x.selected = true;
    }
    void Select(int number) {
        // Adds to the selection; lines selected earlier stay selected.
        for (auto& x : items)
            if (LineNumber(x.line) == number) x.selected = true;
    }
};

// Prompts answered by the test: a rename script, and the run prompts recorded.
class TestDialogs : public ManagerDialogs {
public:
    struct Rename {
        int number;
        std::string description;
        bool ok = true;
    };
    std::deque<Rename> renames;
    std::vector<std::pair<std::string, std::string>> prompts;
    bool promptShown = false;
    int renameCalls = 0;

    void ShowCopyPrompt(const std::string& source, const std::string& target, bool) override {
        prompts.push_back({source, target});
        promptShown = true;
    }
    void EndCopyPrompt() override { promptShown = false; }
    // Each call uses up one scripted answer. An empty script returns false, which stands for
    // Cancel, so a rename that keeps asking comes to an end.
    bool AskRename(int, const std::string&, int* number, std::string* description) override {
        ++renameCalls;
        if (renames.empty()) return false;
        Rename r = renames.front();
        renames.pop_front();
        *number = r.number;
        *description = r.description;
        return r.ok;
    }
};

// Writes a file of records {key, name, data} keyed by number and name.
struct Rec {
    uint32_t key;
    std::string name;
    std::string data;
};
inline void MakeFile(const std::string& path, const std::vector<Rec>& records, int kind = DK_KEY_DUAL) {
    // An existing file is opened and added to, not replaced: a second call on the same path leaves
    // the earlier records in place.
    int h = kind == DK_KEY_DUAL ? DkOpenDual(nullptr, path.c_str()) : DkOpen(nullptr, path.c_str(), kind);
    ASSERT_GE(h, 0);
    for (const Rec& r : records) {
        int32_t k = (int32_t)r.key;
        ASSERT_EQ(DkWrite(h, &k, r.name.c_str(), r.data.data(), (int32_t)r.data.size()), 1);
    }
    DkClose(h);
}

inline uint32_t K(int category, int number) { return LibraryRecordKey(category, number).value; }

// The databases are declared after the platform whose pointer they hold, so they are destroyed
// before it.
struct ManagerTest : ::testing::Test {
    td_test::TempDir dir;
    TestPlatform platform;
    TestDialogs dialogs;
    LibraryDatabase leftDb{&platform}, rightDb{&platform};
    TestList leftList, rightList;
    ManagerSide left, right;
    int leftClears = 0, rightClears = 0;
    std::unique_ptr<RecordManager> manager;

    fs::path savedDir;
    void SetUp() override {
        // Files are named relative to the test's folder: the path rules take the
        // system's paths, which a host path with '/' is not.
        savedDir = fs::current_path();
        fs::current_path(dir.path());
        left.database = &leftDb;
        left.list = &leftList;
        left.name = "left";
        // The callback captures nothing; the counter to raise arrives through context, so each
        // side counts its own clears.
        left.clearPreview = [](void* c) { ++*static_cast<int*>(c); };
        left.context = &leftClears;
        right.database = &rightDb;
        right.list = &rightList;
        right.name = "right";
        right.clearPreview = left.clearPreview;
        right.context = &rightClears;
        NewRun();
    }
    void TearDown() override {
        leftDb.Close();
        rightDb.Close();
        // The process leaves the temporary folder before dir removes it, after both files are
        // closed.
        fs::current_path(savedDir);
    }
    // A new run of the manager dialog, started now.
    void NewRun() {
        // Platform, databases and lists outlive the manager, and the clock runs on, so backups of
        // an earlier run are older than the new one. Options set on the old manager are gone.
        manager = std::make_unique<RecordManager>(&platform, &dialogs, nullptr);
    }
    std::string Path(const char* name) { return name; }

    // Opens the file on the side and fills its list with the category's records.
    bool Open(ManagerSide& side, const std::string& path, int category) {
        side.category = category;
        static_cast<TestList*>(side.list)->items.clear();
        // Opening comes before filling because it may label unnamed records, and the lines must
        // show those labels. After a failure the list stays empty.
        if (!manager->OpenDatabase(side, path, true)) return false;
        Fill(side);
        return true;
    }
    static void Fill(ManagerSide& side) {
        auto* list = static_cast<TestList*>(side.list);
        list->items.clear();
        int32_t number = 0;
        char name[DK_NAME_SIZE];
        for (bool first = true;; first = false) {
            // Emptied for each step so that a record without a name cannot show the name of the
            // one before it.
            name[0] = 0;
            if (!side.database->NextRecordKeys(first, &number, name)) break;
            LibraryRecordKey key((uint32_t)number);
            if (key.category() == side.category && IsListedCategory(key.category()))
                list->AddLine(RecordListLine(key, name), key.value);
        }
    }
    // The record's data, or "<missing>".
    static std::string Data(LibraryDatabase& db, uint32_t key) {
        std::vector<uint8_t> d;
        if (!db.ReadRecord(key, &d)) return "<missing>";
        return std::string(d.begin(), d.end());
    }
    static std::string Name(LibraryDatabase& db, uint32_t key) {
        char name[DK_NAME_SIZE] = {0};
        int32_t k = (int32_t)key;
        // The null buffer of size 0 asks for the name alone. The database must be open, since its
        // handle is used directly.
        if (!DkReadInto(db.Handle(), &k, name, nullptr, 0)) return "<missing>";
        return name;
    }
};

}  // namespace hivetest
