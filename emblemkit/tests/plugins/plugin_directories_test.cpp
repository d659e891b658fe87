// The plug-in folder list as the settings keep it, and the folder search's
// queues: removals re-queue the other folders, a folder is listed once.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "plugin_directories.h"

namespace {

// Keeps the settings in memory as key and text. Both lambdas capture this, so a Store must outlive
// any getter or setter taken from it. An absent key yields the caller's fallback, and put
// overwrites, so keys shows exactly what the last save left.
struct Store {
    std::map<std::string, std::string> keys;
    PluginSettingsGet get() {
        return [this](const char* key, const char* fallback) {
            auto it = keys.find(key);
            return it == keys.end() ? std::string(fallback) : it->second;
        };
    }
    PluginSettingsPut put() {
        return [this](const char* key, const char* text) { keys[key] = text; };
    }
};

// Folds flag and path into one string, with the same leading star the stored values carry, so a
// single vector comparison checks flags, paths and order together.
std::vector<std::string> Paths(const std::vector<PluginPathSetting>& list) {
    std::vector<std::string> out;
    for (const PluginPathSetting& p : list) out.push_back((p.recursive ? "*" : "") + p.path);
    return out;
}

}  // namespace

TEST(PluginPaths, ReadUntilAMissingKeyOrTheEndMark) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> keys;
        std::vector<std::string> paths;
    } cases[] = {
        {"keys 1 and 3 without 2", {{"PluginPath1", "C:\\one"}, {"PluginPath3", "C:\\three"}}, {"C:\\one"}},
        {"recursive", {{"PluginPath1", "*C:\\plug"}, {"PluginPath2", "C:\\flat"}}, {"*C:\\plug", "C:\\flat"}},
        {"the end mark", {{"PluginPath1", "C:\\one"}, {"PluginPath2", "***"}, {"PluginPath3", "C:\\x"}}, {"C:\\one"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store s{c.keys};
        EXPECT_EQ(Paths(ReadPluginPaths(s.get())), c.paths);
    }
}

TEST(PluginPaths, SavingFewerFoldersMarksTheRestEnded) {
    Store s;
    // Four folders fill keys 1 to 4; the second save holds two. Nothing handed to the writer can
    // erase a key, so 3 and 4 have to be overwritten with the end mark, or C:\c and C:\d would
    // stay in the settings.
    WritePluginPaths({{"C:\\a", false}, {"C:\\b", true}, {"C:\\c", false}, {"C:\\d", false}}, s.get(), s.put());
    WritePluginPaths({{"C:\\x", true}, {"C:\\y", false}}, s.get(), s.put());
    EXPECT_EQ(s.keys, (std::map<std::string, std::string>{{"PluginPath1", "*C:\\x"}, {"PluginPath2", "C:\\y"},
                                                          {"PluginPath3", "***"}, {"PluginPath4", "***"}}));
    EXPECT_EQ(Paths(ReadPluginPaths(s.get())), (std::vector<std::string>{"*C:\\x", "C:\\y"}));
}

TEST(PluginDirectoryQueue, RemovalsRequeueTheOtherFolders) {
    PluginDirectoryQueues q;
    q.Add("C:\\one", true);
    q.Add("C:\\two", false);
    q.Add("C:\\one", false);  // listed once, its flag now off; scanned again
    EXPECT_EQ(q.Listed(), 2u);
    PluginDirectoryEntry e;
    int scans = 0;
    // Three adds give three scans although two folders are listed. The last one taken is the
    // repeated C:\one with its flag off, which the next two checks read from e.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(q.TakeScan(e));
    EXPECT_EQ(std::string(e.path), "C:\\one");
    EXPECT_EQ(e.recursive, 0);
    EXPECT_FALSE(q.Remove("c:\\one", &scans)) << "the comparison keeps case";
    ASSERT_TRUE(q.Remove("C:\\one", &scans));
    // Only C:\two is left after the removal, so one scan is queued; it is the one taken below.
    EXPECT_EQ(scans, 1);
    ASSERT_TRUE(q.TakeRemoval(e));
    EXPECT_EQ(std::string(e.path), "C:\\one");
    ASSERT_TRUE(q.TakeScan(e));
    EXPECT_EQ(std::string(e.path), "C:\\two");
    EXPECT_FALSE(q.TakeScan(e));
    EXPECT_EQ(q.Listed(), 1u);
    EXPECT_FALSE(q.Remove("C:\\one", &scans));
    // Long paths are cut to fit the entry.
    const std::string longPath(600, 'p');
    // Reading the path back as a string of 519 characters also shows that the cut path still ends
    // in a terminator.
    const PluginDirectoryEntry cut = MakePluginDirectoryEntry(longPath.c_str(), true);
    EXPECT_EQ(std::string(cut.path), std::string(519, 'p'));
    EXPECT_EQ(cut.recursive, 1);
}
