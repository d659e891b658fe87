// Fuzz target of the library databases: any bytes as a library file opened by the
// library manager (key kind found, integrity checked, every record walked and read,
// previews found in layouts' companions and styles) and as the template registry's
// database (counted, listed and read by kind). Nothing is read outside a record and
// every block handed out is given back.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "database_file.h"
#include "datakeep.h"
#include "library_records.h"
#include "memory_files.h"
#include "vlmhive.h"

namespace {

// The platform of a file nobody else holds: nothing is shown, nothing copied.
struct QuietPlatform : hivekeeper::LibraryPlatform {
    bool FileExists(const std::string& path) override { return dk_fuzz::FileExists(path); }
    bool OpenExclusively(const std::string& path) override { return FileExists(path); }
    bool IsReadOnly(const std::string& path) override { return !FileExists(path); }
    bool CreationTime(const std::string&, uint64_t* time) override {
        *time = 1;
        return true;
    }
    uint64_t Now() override { return 2; }
    bool CopyWithFreshTimes(const std::string&, const std::string&, std::string* error) override {
        *error = "no copies here";
        return false;
    }
    int ShowMessage(void*, const std::string&, const std::string&, unsigned) override { return hivekeeper::kAnswerNo; }
    void WaitCursor(bool) override {}
};

// The database lives in memory (the flat database's file seam); the registry first
// looks for the file on disk, so an empty file of that name stands there.
struct Database {
    std::string path;
    Database() {
        char name[] = "/tmp/library-db-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
    }
    ~Database() { std::remove(path.c_str()); }
};

void Walk(const std::string& path) {
    QuietPlatform platform;
    hivekeeper::DatabaseFile file(&platform);
    file.SetFile(path, "lib", nullptr);
    if (!file.Open(false)) return;
    int32_t number = 0;
    char name[260] = {};
    std::vector<uint8_t> data;
    for (int step = 0, size = file.NextRecordKeys(true, &number, name); size > 0 && step < 4096;
         ++step, size = file.NextRecordKeys(false, &number, name)) {
        (void)hivekeeper::RecordDescription(uint32_t(number) >> 16, name);
        (void)hivekeeper::LineNumber(hivekeeper::RecordListLine(hivekeeper::LibraryRecordKey(number), name));
        if (file.RecordSize(uint32_t(number)) != size) continue;
        if (!file.ReadRecord(uint32_t(number), &data)) continue;
        hivekeeper::PreviewPixels preview;
        for (int category : {12, 14}) {
            if (hivekeeper::FindPreviewPixels(category, data.data(), data.size(), &preview)) {
                const uint8_t* end = preview.pixels + uint64_t(preview.width) * preview.height * 4;
                if (preview.pixels < data.data() || end > data.data() + data.size()) __builtin_trap();
            }
        }
    }
    file.Close();
}

void List(const std::string& path) {
    RegSetDatabasePath(path.c_str());
    static char lines[64 * 1024];
    for (int32_t kind : {1, 2, 4, 6, 7}) {
        const int32_t count = RegCountRecords(kind);
        const int32_t n = RegListLines(kind, lines, int32_t(sizeof lines));
        if (n < 0 || (count >= 0 && n > count)) __builtin_trap();
        const char* line = lines;
        for (int32_t i = 0; i < n && i < 64; ++i, line += std::strlen(line) + 1) {
            char name[REG_DESCRIPTION_MAX + 1];
            int32_t size = 0;
            if (void* block = RegGetRecord(kind, hivekeeper::LineNumber(line), name, &size)) RegFreeMem(block);
        }
    }
    if (RegTestBlocksOut() != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Database file;
    dk_fuzz::Clear();
    dk_fuzz::PutFile(file.path, data, size);
    Walk(file.path);
    dk_fuzz::PutFile(file.path, data, size);
    List(file.path);
    return 0;
}
