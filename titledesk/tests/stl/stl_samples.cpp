// Writes the subtitle files the outside converter reads back (host): 25- and
// 30-frame files with real times and several groups, and a 30-frame file of the
// export's kind (times zero). Usage: stl_samples <folder>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "subtitles/stl_export.h"

namespace {

std::vector<StlSubtitleRecord> g_records;
size_t g_next;
// Hands the writer pointers into g_records, so no record may be added during a write; null ends
// the file. Write sets g_next back to 0, which lets the same records go into two files.
StlSubtitleRecord* Next() { return g_next < g_records.size() ? &g_records[g_next++] : nullptr; }

// Times lie in hour 10: seconds 1 and 3 with 12 frames give 10:00:01:12 to 10:00:03:00.
void Add(int group, const char* pageText, int inSeconds, int outSeconds, int frames)
{
    StlSubtitleRecord r{};
    r.SGN = group;
    // Numbers follow the list's size, so clearing g_records starts again at 1.
    r.SN = int(g_records.size()) + 1;
    r.EBN = 255;
    const int in[4] = {10, 0, inSeconds, frames}, out[4] = {10, 0, outSeconds, 0};
    memcpy(r.TCI, in, sizeof in);
    memcpy(r.TCO, out, sizeof out);
    StlSubtitleText(pageText, r.text);
    g_records.push_back(r);
}

bool Write(const std::string& path, int rate)
{
    StlGsiFields g;
    StlInitGsiFields(&g);
    StlExportDefaults(&g);
    g.frameRate = rate;
    g.CD[0] = 2000, g.CD[1] = 1, g.CD[2] = 1;
    g.TCF[0] = 10, g.TCF[1] = 0, g.TCF[2] = 0, g.TCF[3] = 0;
    g.TCP[0] = 10, g.TCP[1] = 0, g.TCP[2] = 0, g.TCP[3] = 0;
    g_next = 0;
    if (WriteStlFile(path.c_str(), &g, Next))
        return true;
    fprintf(stderr, "stl_samples: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: stl_samples <folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    Add(1, "HELLO\r\nWORLD\r\n", 1, 3, 12);
    Add(1, "ONE\r\nTWO\r\nTHREE\r\n", 4, 6, 0);
    Add(2, "SECOND GROUP\r\n", 7, 9, 5);
    Add(3, "LAST\r\n", 10, 12, 24);
    bool ok = Write(folder + "times25.stl", 25) && Write(folder + "times30.stl", 30);
    g_records.clear();
    Add(1, "HELLO\r\nWORLD\r\n", 0, 0, 0);
    Add(2, "HELLO\r\nWORLD\r\n", 0, 0, 0);
    Add(2, "A\r\nB\r\nC\r\n", 0, 0, 0);
    // Add puts hour 10 into both time codes even for zero seconds, so they are cleared here
    // afterwards.
    for (StlSubtitleRecord& r : g_records)
        memset(r.TCI, 0, sizeof r.TCI + sizeof r.TCO);
    // The write stands left of && so that this file is attempted even when an earlier one failed.
    ok = Write(folder + "export30.stl", 30) && ok;
    return ok ? 0 : 1;
}
