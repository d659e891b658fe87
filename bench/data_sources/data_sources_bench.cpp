// Times one poll of a page's data sources (LayoutRefreshDataSources, what the
// worker does under the engine lock each second) over "FILE" queries:
//   unchanged: 1, 16 and 64 queries whose files did not change (a size and
//   write-time check each);
//   changed: the same queries after every file was written again, each a
//   column=value row of a 1,000-row comma-separated file, fetched and compared
//   (the notices are refused, so the walk fetches every query).
// Best of five rounds, ms per poll. Beside each, what a program of one's own
// would do for the same queries: the unchanged poll beside a size and
// write-time look-up of each file, the changed one beside reading each file
// line by line and taking the value column of the row id=999.
//   data_sources_bench [folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data_sources.h"
#include "default_page.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "sources/dbquery_operations.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

const DbQueryApi* library() { return &DbqueryOwnOperations(); }

void writeTable(const std::string& path, int version) {
    std::ofstream out(path, std::ios::binary);
    out << "id,name,value\n";
    for (int r = 0; r < 1000; ++r) out << r << ",row " << r << "," << r * 7 + version << "\n";
}

// A bound tag without an element: its record only.
void addRecord(LAYOUT_REC* p, int16_t tag, const std::string& path) {
    std::string s[6] = {"FILE", path, "id=999", "value", "bench", ""};
    std::string name = "t" + std::to_string(tag);
    QueryDescription d{};
    for (int i = 0; i < 6; ++i) d.strings[i] = s[i].data();
    d.tagName = name.data();
    d.value = tag;
    VLSHeader* v = LayoutFindVLSRecord(p, VLS_DATA_SOURCE, tag, 1, DataQueryPackedBytes(&d));
    if (v) DataQueryPackStrings(&d, v->data, DataSourceRecordBytes(v));
}

// The plain poll: each file's size and write time.
std::uintmax_t plainCheck(const std::vector<std::string>& files) {
    std::uintmax_t sum = 0;
    for (const std::string& f : files)
        sum += std::filesystem::file_size(f) + std::uintmax_t(std::filesystem::last_write_time(f).time_since_epoch().count());
    return sum;
}

// The plain fetch: each file read line by line, the value of the row whose id is 999.
long plainFetch(const std::vector<std::string>& files) {
    long sum = 0;
    for (const std::string& f : files) {
        std::ifstream in(f);
        std::string line;
        std::getline(in, line);  // the column names
        while (std::getline(in, line)) {
            const size_t a = line.find(','), b = line.rfind(',');
            if (a != std::string::npos && line.compare(0, a, "999") == 0) {
                sum += std::stol(line.substr(b + 1));
                break;
            }
        }
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(argc > 1 ? argv[1] : fs::temp_directory_path().string()) / "td-ds-bench";
    fs::create_directories(folder);
    ConfigSetDefaults(1);
    DataSourceHooksGet().bindLibrary = library;
    DataSourceHooksGet().postNotice = [](QueryThreadContext*, QueryCacheEntry*) { return 0; };
    std::printf("data-source poll, FILE queries on 1,000-row files (best of 5, ms per poll)\n");
    std::printf("%8s %12s %12s %8s %12s %12s %8s\n", "queries", "unchanged", "plain stat", "ratio", "changed",
                "plain read", "ratio");
    for (int n : {1, 16, 64}) {
        auto page = std::make_unique<LAYOUT_REC>();
        auto work = std::make_unique<LayoutWorkBlock>();
        LAYOUT_REC* p = page.get();
        LayoutSetWorkBlock(p, work.get());
        LayoutResetToDefault(p, 0, 1);
        std::vector<std::string> files;
        for (int i = 0; i < n; ++i) {
            files.push_back((folder / ("t" + std::to_string(i) + ".csv")).string());
            writeTable(files.back(), 0);
            addRecord(p, int16_t(100 + i), files.back());
        }
        LayoutOpenDataSources(p);
        LayoutRefreshDataSources(nullptr, p, 1);  // every query fetched once
        double unchanged = 1e9, changed = 1e9, plainStat = 1e9, plainRead = 1e9;
        volatile std::uintmax_t sink = 0;
        for (int round = 0; round < 5; ++round) {
            Clock::time_point t = Clock::now();
            LayoutRefreshDataSources(nullptr, p, 1);
            unchanged = std::min(unchanged, msSince(t));
            t = Clock::now();
            sink = sink + plainCheck(files);
            plainStat = std::min(plainStat, msSince(t));
            for (size_t i = 0; i < files.size(); ++i) {
                writeTable(files[i], round + 1);
                fs::last_write_time(files[i], fs::last_write_time(files[i]) + std::chrono::seconds(round + 1));
            }
            t = Clock::now();
            LayoutRefreshDataSources(nullptr, p, 1);
            changed = std::min(changed, msSince(t));
            t = Clock::now();
            sink = sink + std::uintmax_t(plainFetch(files));
            plainRead = std::min(plainRead, msSince(t));
        }
        std::printf("%8d %12.3f %12.3f %8.2f %12.3f %12.3f %8.2f\n", n, unchanged, plainStat, unchanged / plainStat,
                    changed, plainRead, changed / plainRead);
        LayoutCloseDataSources(p);
        LayoutSetWorkBlock(p, nullptr);
    }
    fs::remove_all(folder);
    return 0;
}
