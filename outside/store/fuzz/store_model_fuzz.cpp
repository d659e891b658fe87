// Fuzz target of the digital store's records: any bytes as the record database of
// the personal store and as its stamp database, opened (plain and in recovery),
// paged, searched by name and file, checked against their files and stamps read,
// then the stamp queue worked off. A record's file always lies in the store's
// images folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "memory_files.h"
#include "model.h"

namespace {

struct Folder {
    std::string dir;
    Folder() {
        char name[] = "/tmp/store-fuzz-XXXXXX";
        if (mkdtemp(name)) dir = name;
    }
    ~Folder() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folder folder;
    if (folder.dir.empty() || size == 0) return 0;
    const std::string personal = folder.dir + "/PERSONAL";
    dk_fuzz::Clear();
    dk_fuzz::PutFile(personal + "/STORE.DAT", data + 1, size - 1);
    dk_fuzz::PutFile(personal + "/STAMPS.DAT", data + 1, size - 1);
    stc::Model model;
    if (model.Open(folder.dir, data[0] & 1) != 0) return 0;
    model.SetGrid(3, 2);
    for (int folio = 1; folio <= 3; ++folio) {
        if (!model.SetFolio(folio)) continue;
        model.SelectAll();
        int total = 0;
        for (const StoreRecord& r : model.Selected(folio, 0, 64, &total)) {
            (void)model.Click(r.number, false, true);
            stc::ImageRef byName = model.FindName(r.storeName);
            (void)model.FindFile(r.fileName);
            (void)model.FindRecord(r);
            stc::ImageRef ref{stc::kPersonal, r.number};
            StoreRecord checked;
            std::string path;
            if (model.CheckedImage(ref, checked, path, true) == STORE_ERR_NONE || !path.empty()) {
                if (path.rfind(personal + "/IMAGES/", 0) != 0 || path.find("/..") != std::string::npos)
                    __builtin_trap();
            }
            std::vector<uint8_t> stamp;
            if (model.ReadStamp(byName ? byName : ref, stamp) && !stc::ValidStamp(stamp)) __builtin_trap();
        }
        (void)model.MovePage(5, 6);
        (void)model.MovePage(-100, 6);
    }
    stc::ImageRef job;
    for (int n = 0; n < 100000 && model.NextStampJob(job); ++n) {
    }
    model.Close();
    return 0;
}
