// The on-line run's file list and the recorder's clip list.
#include <gtest/gtest.h>

#include <map>

#include "playout/online_list.h"

namespace {

// Stands in for the recorder's stored clip list with a map that tests fill and inspect directly.
// Reads are counted, including those of missing keys, so a test can bound how far an update walks.
class MapClipList : public ClipListStore {
public:
    std::map<std::string, std::string> values;
    int reads = 0;
    std::string Read(const char* key) override
    {
        ++reads;
        auto it = values.find(key);
        // A missing key reads as an empty string and is not created, so gaps in the numbering stay
        // gaps.
        return it == values.end() ? std::string() : it->second;
    }
    void Write(const char* key, const char* value) override { values[key] = value; }
};

}  // namespace

TEST(OnlineFileList, HostTypesStartAndPrefixTheList)
{
    // Host 2 puts the job's path first, once; host 3 prefixes the program folder to relative paths
    // only; host 0 leaves the path as given.
    struct { int host; std::vector<const char*> paths; const char* list; } cases[] = {
        {2, {"C:\\ON\\A.TGA", "C:\\ON\\B.TGA"}, "C:\\JOBS\\SHOW.JOB,C:\\ON\\A.TGA,C:\\ON\\B.TGA"},
        {3, {"ONLINE\\A.TGA", "\\\\srv\\B.TGA", "D:\\C.TGA"}, "C:\\PROG\\ONLINE\\A.TGA,\\\\srv\\B.TGA,D:\\C.TGA"},
        {0, {"ONLINE\\A.TGA"}, "ONLINE\\A.TGA"},
    };
    for (auto& c : cases) {
        std::string list;
        for (const char* p : c.paths)
            OnlineFileListAdd(&list, p, c.host, "C:\\JOBS\\SHOW.JOB", "C:\\PROG");
        EXPECT_EQ(list, c.list) << c.host;
    }
}

TEST(ClipList, CountFromOutsideIsCheckedAndBoundsTheWalk)
{
    // Negative, non-numeric and too large for 32 bits all count as 0, while a leading blank is
    // accepted.
    struct { const char* text; int32_t count; } counts[] = {
        {"5", 5}, {"", 0}, {"-3", 0}, {"abc", 0}, {"99999999999", 0}, {" 12", 12}, {"2000000000", 2000000000},
    };
    for (auto& c : counts)
        EXPECT_EQ(ClipListCount(c.text), c.count) << c.text;

    MapClipList rx;
    rx.values["COUNT"] = "2000000000";
    UpdateClipList(rx, "c:\\on\\a.tga", [](const std::string&) { return ClipFacts{}; });
    // One read for COUNT plus at most kClipListMaxEntries for entries, however large the stored
    // count is.
    EXPECT_LE(rx.reads, 1 + kClipListMaxEntries);
    EXPECT_EQ(rx.values["IMAGE2000000000"], "C:\\ON\\A.TGA,0,7200,0,0");
    EXPECT_EQ(rx.values["COUNT"], "2000000001");
}

TEST(ClipList, TwoFilesAppendAfterCountAndNameTheirLines)
{
    MapClipList rx;
    rx.values["COUNT"] = "5";
    rx.values["IMAGE0002"] = "C:\\ON\\OLD.TGA,0,48,0,0";
    rx.values["IMAGE0003"] = "C:\\ON\\ROLL.TGA.BAK,0,48,0,0";  // begins with the path: another file
    UpdateClipList(rx, "c:\\on\\roll.tga,C:\\ON\\LOST.TGA", [](const std::string& path) {
        ClipFacts f;
        // The callback receives the path in upper case although the list gave it in lower case.
        if (path == "C:\\ON\\ROLL.TGA")
            f.found = true, f.roll = true, f.frames = 250;
        return f;
    });
    // The old count, 5, numbers the first new entry, padded to four digits. 250 frames become
    // 6000, 24 for each frame; a file not found gets 7200.
    EXPECT_EQ(rx.values["IMAGE0005"], "C:\\ON\\ROLL.TGA,1,6000,0,0");
    EXPECT_EQ(rx.values["IMAGE0006"], "C:\\ON\\LOST.TGA,0,7200,0,0");
    EXPECT_EQ(rx.values["COUNT"], "7");
    EXPECT_EQ(rx.values["IMAGE0003"], "C:\\ON\\ROLL.TGA.BAK,0,48,0,0");

    // The same file again rewrites its entry rather than listing it twice.
    UpdateClipList(rx, "c:\\on\\old.tga", [](const std::string&) {
        ClipFacts f;
        f.found = true, f.frames = 10;
        return f;
    });
    // 10 frames x 24 = 240 replaces the old 48 in place, so COUNT stays 7.
    EXPECT_EQ(rx.values["IMAGE0002"], "C:\\ON\\OLD.TGA,0,240,0,0");
    EXPECT_EQ(rx.values["COUNT"], "7");
}
