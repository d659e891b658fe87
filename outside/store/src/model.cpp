/*
 * Keeps two image stores, each a folder with a record database, a stamp database and the image
 * files, along with the folio, selection and page shown in each. Open loads the records into
 * memory; later lookups use that copy, and a change goes to the database before memory follows.
 * Images without a usable stamp wait in a queue: NextStampJob hands them out and WriteStamp takes
 * the results. One recursive mutex guards this state, because methods call each other while they
 * hold it. Until Open succeeds, record lookups and changes are refused.
 */
#include "model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "browse.h"
#include "datakeep.h"
#include "koval32.h"
#include "names.h"

namespace fs = std::filesystem;

namespace stc {

namespace {

constexpr int kMaxSide = 32767;
const char* const kFolders[kStores] = {"PERSONAL", "SYSTEM"};

// Put together byte by byte, lowest first, so the result depends neither on the alignment of the
// pointer nor on the byte order of the machine.
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void wr32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

// Gives up the last byte of the array, so text that fills its field still ends inside it.
template <size_t N> void Terminate(char (&text)[N]) { text[N - 1] = 0; }

// Applied to records from the database and to requests alike, so the rest of the class can treat
// these fields as ended strings and the folio as a number from 1 to STORE_FOLIOS.
void Sanitise(StoreRecord& r) {
    Terminate(r.title);
    Terminate(r.keywords);
    Terminate(r.storeName);
    Terminate(r.fileName);
    r.addBlock = 0;  // a run-time field
    if (r.folio < 1 || r.folio > STORE_FOLIOS) r.folio = 1;
}

std::string FilePart(const std::string& path) {
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// The folder part with a separator at its end.
std::string FolderPart(const std::string& path) {
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// Compares the text only, with slashes made alike and case ignored; the disk is not asked, so a
// relative path and a full path to one folder differ.
bool SameFolder(const std::string& a, const std::string& b) {
    std::string x = a, y = b;
    for (auto* s : {&x, &y})
        for (char& c : *s)
            if (c == '/') c = '\\';
    return EqualNoCase(x, y);
}

// The size in an image file's header, through the converter.
bool ProbeFile(const std::string& path, int& w, int& h) {
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    // The path must leave room for its terminator, which the copy below includes.
    if (path.size() >= sizeof s.path) return false;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    if (kvConvert(&s, nullptr) != KV_OK) return false;
    w = s.width;
    h = s.height;
    return true;
}

bool ProbeBytes(const std::vector<uint8_t>& bytes, int& w, int& h) {
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    s.formatCode = 4;
    s.pixels = kvPinPointer(const_cast<uint8_t*>(bytes.data()));
    s.dataSize = uint32_t(bytes.size());
    int r = kvConvert(&s, nullptr);
    // The bytes have to stay pinned while the converter reads them. The result is kept in r first,
    // so the pin is released after a failure too.
    kvUnpinPointer(s.pixels);
    w = s.width;
    h = s.height;
    return r == KV_OK;
}

}  // namespace

// Accepts one exact layout: a 40 byte bitmap header, the fixed stamp size, one plane, 8 bits a
// pixel, no compression and a colour count of 0 or 256. The size test must stay first, since the
// other tests index into the bytes.
bool ValidStamp(const std::vector<uint8_t>& d) {
    return d.size() == kStampBytes && rd32(&d[0]) == 40 && rd32(&d[4]) == STORE_STAMP_WIDTH &&
           rd32(&d[8]) == STORE_STAMP_HEIGHT && d[12] == 1 && d[13] == 0 && d[14] == 8 && d[15] == 0 &&
           rd32(&d[16]) == 0 && (rd32(&d[32]) == 0 || rd32(&d[32]) == 256);
}

// Makes a whole image file from bytes in memory. A bare bitmap, known by the header size in its
// first four bytes, gets the 14 byte file header it lacks; other data is copied as it is. Empty
// output means the input was refused.
std::vector<uint8_t> ImageFileBytes(const uint8_t* data, size_t size) {
    if (!data || size < 4 || size > 0x7FFFFFF0u) return {};
    uint32_t header = rd32(data);
    if (header != 40 && header != 52 && header != 56 && header != 108 && header != 124)
        return std::vector<uint8_t>(data, data + size);
    // The fields read next reach up to byte 35, so the shortest accepted header must be there in
    // full.
    if (size < 40) return {};
    uint32_t bits = uint32_t(data[14]) | uint32_t(data[15]) << 8, compression = rd32(data + 16), used = rd32(data + 32);
    // A colour count of 0 means the full table for the depth. With 8 bits, a 40 byte header and no
    // masks that is 256 * 4 = 1024 bytes, and the pixels start at 14 + 40 + 1024 = 1078. The sums
    // are 64 bits wide, so a huge count in the header cannot wrap round and pass the test below.
    uint64_t table = bits <= 8 ? uint64_t(used ? used : 1u << bits) * 4 : 0;
    uint64_t masks = compression == 3 && header == 40 ? 12 : 0;
    uint64_t offset = 14 + uint64_t(header) + masks + table;
    if (offset > 14 + uint64_t(size)) return {};
    std::vector<uint8_t> file(14 + size);
    file[0] = 'B';
    file[1] = 'M';
    wr32(&file[2], uint32_t(file.size()));
    wr32(&file[10], uint32_t(offset));
    std::memcpy(&file[14], data, size);
    return file;
}

const char* ExtensionFor(const std::vector<uint8_t>& b) {
    // The length is passed in because the TIF marks contain a zero byte, where a string comparison
    // would stop.
    auto starts = [&](const char* m, size_t n) { return b.size() >= n && std::memcmp(b.data(), m, n) == 0; };
    if (starts("BM", 2)) return "BMP";
    if (starts("\x89PNG", 4)) return "PNG";
    if (starts("\xFF\xD8", 2)) return "JPG";
    if (starts("GIF8", 4)) return "GIF";
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return "TIF";
    // TGA has no mark at its start, so it is guessed from the image type in its third byte, and
    // only after the formats with real marks have been ruled out.
    if (b.size() >= 18 && (b[2] == 2 || b[2] == 10)) return "TGA";
    return "IMG";
}

// Fills one part from its folder, creating the image folder where needed. On failure it leaves no
// database of its own open and sets result to -2 for a locked database or -1 for another error.
bool Model::OpenPart(Part& p, const std::string& dir, int recovery, int& result) {
    std::error_code ec;
    p = Part{};
    p.dir = dir;
    p.images = (fs::path(dir) / "IMAGES").string();
    fs::create_directories(p.images, ec);
    std::string db = (fs::path(dir) / "STORE.DAT").string();
    std::string stamps = (fs::path(dir) / "STAMPS.DAT").string();
    p.db = DkOpen(nullptr, db.c_str(), DK_KEY_NUMBER);
    if (p.db < 0) {
        result = p.db == DK_ERR_LOCKED ? -2 : -1;
        return false;
    }
    p.stamps = DkOpen(nullptr, stamps.c_str(), DK_KEY_NUMBER);
    // Stamps can be drawn again, so a damaged stamp database may be thrown away whole. Open then
    // finds no stamp for the records and queues them all. The record database has no such source
    // and is kept.
    if (p.stamps >= 0 && recovery == 1 && !DkCheck(p.stamps, 0)) {
        // Damaged beyond its records: made again from the images.
        DkClose(p.stamps);
        fs::remove(stamps, ec);
        p.stamps = DkOpen(nullptr, stamps.c_str(), DK_KEY_NUMBER);
    }
    if (p.stamps < 0) {
        result = p.stamps == DK_ERR_LOCKED ? -2 : -1;
        DkClose(p.db);
        p.db = -1;
        return false;
    }
    if (recovery == 1) DkCheck(p.db, 0);  // reads skip what it finds damaged
    int32_t number = 0, size = 0;
    for (void* b = DkFirstRecord(p.db, &number, nullptr, &size); b; b = DkNextRecord(p.db, &number, nullptr, &size)) {
        // A record counts only if its size is exact and the number inside it equals its key.
        // Others are passed over, so each entry in the map is stored under its own number.
        if (size == int32_t(sizeof(StoreRecord))) {
            StoreRecord r;
            std::memcpy(&r, b, sizeof r);
            if (r.number == number && number > 0) {
                Sanitise(r);
                p.records[number] = r;
            }
        }
        DkFree(b);
    }
    return true;
}

// Opens both stores or neither, and returns 0 on success, also when already open. With recovery 1
// the databases are checked and each stamp is read in full.
int Model::Open(const std::string& folder, int recovery) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (open_) return 0;
    int result = 0;
    for (int i = 0; i < kStores; ++i) {
        if (!OpenPart(parts_[i], (fs::path(folder) / kFolders[i]).string(), recovery, result)) {
            // The part that failed has closed its own databases, so only the parts before it are
            // undone here.
            for (int j = 0; j < i; ++j) {
                DkClose(parts_[j].db);
                DkClose(parts_[j].stamps);
                parts_[j] = Part{};
            }
            return result;
        }
    }
    open_ = true;
    // Stamps missing (or, in recovery, damaged) are queued for the worker.
    for (int i = 0; i < kStores; ++i)
        for (auto& [n, r] : parts_[i].records) {
            ImageRef ref{i, n};
            bool ok;
            if (recovery == 1) {
                std::vector<uint8_t> dib;
                ok = ReadStamp(ref, dib);
            } else {
                // A normal start compares only the stored size, with no buffer passed, which
                // spares reading each stamp. Recovery reads the contents as well, through
                // ReadStamp.
                int32_t key = n;
                ok = DkReadInto(parts_[i].stamps, &key, nullptr, nullptr, 0) == int32_t(kStampBytes);
            }
            if (!ok) pending_.push_back(ref);
        }
    return 0;
}

void Model::Close() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return;
    for (auto& p : parts_) {
        DkClose(p.db);
        DkClose(p.stamps);
        p = Part{};
    }
    pending_.clear();
    open_ = false;
}

bool Model::IsOpen() const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return open_;
}

int Model::Current() const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return current_;
}

void Model::SetCurrent(int which) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (which == kPersonal || which == kSystem) current_ = which;
}

int Model::Folio() const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return open_ ? parts_[current_].folio : 0;
}

bool Model::SetFolio(int folio) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_ || folio < 1 || folio > STORE_FOLIOS) return false;
    Part& p = parts_[current_];
    // An offset counts images within one folio and means nothing in another, so a change of folio
    // starts at the top. The selection is kept and may therefore hold numbers from several folios.
    if (p.folio != folio) p.offset = 0;
    p.folio = folio;
    return true;
}

// The position of a number in this list is what page offsets and shift ranges count in, so paging,
// Find and Click must all take it from here.
std::vector<int32_t> Model::FolioNumbers(const Part& p, int folio) const {
    std::vector<int32_t> out;
    for (auto& [n, r] : p.records)
        if (r.folio == folio) out.push_back(n);
    return out;
}

int Model::FolioSize(int folio) const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return 0;
    const Part& p = parts_[current_];
    return int(FolioNumbers(p, folio < 0 ? p.folio : folio).size());
}

// Filters the selection by folio, then returns a slice of it. The total counts the matches before
// slicing: with 5 chosen, start 3 and max 10 give 2 records and a total of 5.
std::vector<StoreRecord> Model::Selected(int folio, int start, int max, int* total) const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    std::vector<StoreRecord> out;
    if (total) *total = 0;
    if (!open_ || folio < 1 || folio > STORE_FOLIOS) return out;
    const Part& p = parts_[current_];
    std::vector<int32_t> chosen;
    for (int32_t n : p.selected) {
        auto it = p.records.find(n);
        if (it != p.records.end() && it->second.folio == folio) chosen.push_back(n);
    }
    if (total) *total = int(chosen.size());
    for (size_t i = size_t(std::max(start, 0)); i < chosen.size() && int(out.size()) < max; ++i)
        out.push_back(p.records.at(chosen[i]));
    // A negative start yields no records, though the total is still filled in.
    if (start < 0) out.clear();
    return out;
}

void Model::SelectAll() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return;
    Part& p = parts_[current_];
    for (int32_t n : FolioNumbers(p, p.folio)) p.selected.insert(n);
}

// A plain click selects one image, ctrl toggles it, and shift selects the run from the anchor.
// With ctrl and shift together the run is added to the selection. A number outside the shown folio
// changes nothing.
bool Model::Click(int32_t number, bool ctrl, bool shift) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return false;
    Part& p = parts_[current_];
    auto numbers = FolioNumbers(p, p.folio);
    auto at = std::find(numbers.begin(), numbers.end(), number);
    if (at == numbers.end()) return false;
    if (shift) {
        auto from = std::find(numbers.begin(), numbers.end(), p.anchor);
        if (from == numbers.end()) from = at;
        if (!ctrl) p.selected.clear();
        // Both ends belong to the run, and it may go either way: in folio 2, 5, 9 with anchor 9, a
        // shift click on 2 selects all three.
        for (auto i = std::min(from, at), end = std::max(from, at); i <= end; ++i) p.selected.insert(*i);
        // The anchor normally stays put, so the next shift click stretches from the same image. It
        // moves only when it was not found in this folio.
        if (p.anchor == 0 || from == at) p.anchor = number;
    } else if (ctrl) {
        if (!p.selected.erase(number)) p.selected.insert(number);
        p.anchor = number;
    } else {
        p.selected = {number};
        p.anchor = number;
    }
    p.current = number;
    return true;
}

bool Model::IsSelected(int32_t number) const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return open_ && parts_[current_].selected.count(number) != 0;
}

int Model::SelectedCount() const {
    int total = 0;
    // A max of 0 copies no records and asks for the total alone. With the store closed Folio gives
    // 0, which Selected turns down with a total of 0.
    Selected(Folio(), 0, 0, &total);
    return total;
}

int32_t Model::CurrentNumber() const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return 0;
    const Part& p = parts_[current_];
    auto it = p.records.find(p.current);
    // The last clicked image may have been deleted or lie in another folio. The first selected
    // image of the shown folio then stands in for it, and 0 means there is none.
    if (it != p.records.end() && it->second.folio == p.folio) return p.current;
    for (int32_t n : p.selected) {
        auto s = p.records.find(n);
        if (s != p.records.end() && s->second.folio == p.folio) return n;
    }
    return 0;
}

int Model::Offset() const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return open_ ? parts_[current_].offset : 0;
}

bool Model::Find(int32_t number) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return false;
    Part& p = parts_[current_];
    auto it = p.records.find(number);
    if (it == p.records.end()) return false;
    p.folio = it->second.folio;
    p.selected = {number};
    p.current = p.anchor = number;
    auto numbers = FolioNumbers(p, p.folio);
    int index = int(std::find(numbers.begin(), numbers.end(), number) - numbers.begin());
    int page = std::max(1, columns_ * rows_);
    // Integer division drops back to the start of a page: with 12 stamps to a page, the image at
    // index 30 puts the offset at 24.
    p.offset = index / page * page;
    return true;
}

void Model::SetGrid(int columns, int rows) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    columns_ = std::max(1, columns);
    rows_ = std::max(1, rows);
}

void Model::Grid(int& columns, int& rows) const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    columns = columns_;
    rows = rows_;
}

std::vector<StoreRecord> Model::MovePage(int delta, int count) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    std::vector<StoreRecord> out;
    if (!open_) return out;
    Part& p = parts_[current_];
    auto numbers = FolioNumbers(p, p.folio);
    if (count <= 0) count = columns_ * rows_;
    // The last offset still fills a page: 30 images at 12 a page stop at 18, so a step of 12 from
    // offset 12 lands on 18, not 24. The sum is done in 64 bits so that a large delta cannot
    // overflow.
    const int64_t last = std::max<int64_t>(0, int64_t(numbers.size()) - count);
    p.offset = int(std::clamp<int64_t>(int64_t(p.offset) + delta, 0, last));
    for (size_t i = size_t(p.offset); i < numbers.size() && int(out.size()) < count; ++i)
        out.push_back(p.records.at(numbers[i]));
    return out;
}

bool Model::Get(ImageRef ref, StoreRecord& out) const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_ || !ref) return false;
    auto it = parts_[ref.store].records.find(ref.number);
    if (it == parts_[ref.store].records.end()) return false;
    out = it->second;
    return true;
}

ImageRef Model::FindName(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_ || name.empty()) return {};
    for (int k = 0; k < kStores; ++k) {
        // The current store is searched first, then the other; 1 - current_ relies on there being
        // two stores, numbered 0 and 1.
        int i = k == 0 ? current_ : 1 - current_;
        // The latest record of a name wins.
        const auto& recs = parts_[i].records;
        for (auto it = recs.rbegin(); it != recs.rend(); ++it)
            if (EqualNoCase(it->second.storeName, name)) return {i, it->first};
    }
    return {};
}

ImageRef Model::FindFile(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_ || name.empty()) return {};
    std::string file = FilePart(name);
    for (int k = 0; k < kStores; ++k) {
        int i = k == 0 ? current_ : 1 - current_;
        const Part& p = parts_[i];
        if (!SameFolder(FolderPart(name), p.images + "\\")) continue;
        char* end = nullptr;
        // Add puts the record number at the front of the file name, so 00000012.PNG leads straight
        // to record 12. The name in the record must then match too, as other files could begin
        // with the same digits.
        long n = std::strtol(file.c_str(), &end, 10);
        auto it = p.records.find(int32_t(n));
        if (end != file.c_str() && it != p.records.end() && EqualNoCase(FilePart(it->second.fileName), file))
            return {i, it->first};
    }
    return {};
}

ImageRef Model::FindRecord(const StoreRecord& r) const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return {};
    // The record comes from a caller and its text may fill the field without a terminator, so the
    // length is bounded by the field.
    std::string name(r.storeName, strnlen(r.storeName, sizeof r.storeName));
    auto it = parts_[current_].records.find(r.number);
    // The number is tried first, but a name given with it must agree. Failing that, the name alone
    // decides, and last the file path.
    if (it != parts_[current_].records.end() && (name.empty() || EqualNoCase(it->second.storeName, name)))
        return {current_, r.number};
    if (ImageRef ref = FindName(name)) return ref;
    return FindFile(std::string(r.fileName, strnlen(r.fileName, sizeof r.fileName)));
}

// Takes only the file name from the record and joins it to the image folder of the part, so a
// store copied elsewhere still finds its images. An empty result means there is no usable name.
std::string Model::ImagePath(const Part& p, const StoreRecord& r) const {
    std::string file = FilePart(r.fileName);
    if (file.empty() || file == "." || file == "..") return {};
    return (fs::path(p.images) / file).string();
}

int Model::CheckedImage(ImageRef ref, StoreRecord& rec, std::string& path, bool probe) const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return STORE_ERR_NOT_OPEN;
    if (!Get(ref, rec)) return STORE_ERR_NOT_FOUND;
    // A store folder may be copied in or edited: the record must agree with its file.
    if (rec.fileSize <= 0) return STORE_ERR_DAMAGED;
    // Four bytes a pixel must stay within 2^28 bytes, which 8192 by 8192 just meets. The product
    // is taken in 64 bits, and this test runs before the converter has to open the file.
    if (probe && (rec.width == 0 || rec.height == 0 || rec.width > kMaxSide || rec.height > kMaxSide ||
                  uint64_t(rec.width) * rec.height * 4 > (uint64_t(1) << 28)))
        return STORE_ERR_DAMAGED;
    path = ImagePath(parts_[ref.store], rec);
    if (path.empty()) return STORE_ERR_DAMAGED;
    std::error_code ec;
    uint64_t size = fs::file_size(path, ec);
    if (ec) return STORE_ERR_FILE;
    if (size != uint64_t(rec.fileSize)) return STORE_ERR_DAMAGED;
    int w = 0, h = 0;
    if (probe && (!ProbeFile(path, w, h) || w != rec.width || h != rec.height)) return STORE_ERR_DAMAGED;
    return STORE_ERR_NONE;
}

int Model::Add(const StoreRecord& request, const std::vector<uint8_t>& bytes, int32_t* number) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return STORE_ERR_NOT_OPEN;
    int w = 0, h = 0;
    if (bytes.empty()) return STORE_ERR_NO_IMAGE;
    if (!ProbeBytes(bytes, w, h) || w > kMaxSide || h > kMaxSide) return STORE_ERR_DAMAGED;
    Part& p = parts_[current_];
    // One above the highest number in use, so gaps stay open: 3 and 7 lead to 8. If 7 is deleted
    // while it is the highest, it is given out again.
    const int32_t n = p.records.empty() ? 1 : p.records.rbegin()->first + 1;
    char name[32];
    std::snprintf(name, sizeof name, "%08d.%s", int(n), ExtensionFor(bytes));
    const std::string final = (fs::path(p.images) / name).string();
    // Written under a temporary name and renamed when complete, so a failed write does not leave
    // half an image under the final name.
    const std::string temp = final + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        f.close();
        if (!f) {
            std::error_code ec;
            fs::remove(temp, ec);
            return STORE_ERR_FILE;
        }
    }
    std::error_code ec;
    fs::remove(final, ec);
    fs::rename(temp, final, ec);
    if (ec) {
        fs::remove(temp, ec);
        return STORE_ERR_FILE;
    }
    // From the request come the texts and transition fields; number, folio, sizes and file name
    // are set here, whatever the caller filled in.
    StoreRecord r = request;
    Sanitise(r);
    std::memset(r.reserved0, 0, sizeof r.reserved0);
    r.number = n;
    r.folio = p.folio;
    r.fileSize = int32_t(bytes.size());
    r.compressedSize = int32_t(bytes.size());
    r.width = uint16_t(w);
    r.height = uint16_t(h);
    r.flags = uint16_t(request.flags & 0xF000);
    if (final.size() >= sizeof r.fileName) {
        fs::remove(final, ec);
        return STORE_ERR_FILE;
    }
    std::memset(r.fileName, 0, sizeof r.fileName);
    std::memcpy(r.fileName, final.c_str(), final.size());
    if (!r.storeName[0]) std::memcpy(r.storeName, r.fileName, sizeof r.storeName);
    // The record is written after its image file is in place, and a failure removes that file
    // again. Memory and the stamp queue are touched only once the database has accepted it.
    if (DkWrite(p.db, &n, nullptr, &r, int32_t(sizeof r)) != 1) {
        fs::remove(final, ec);
        return STORE_ERR_DATABASE;
    }
    p.records[n] = r;
    pending_.push_back({current_, n});
    if (number) *number = n;
    return STORE_ERR_NONE;
}

int Model::DeleteSelection() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return 0;
    Part& p = parts_[current_];
    int count = 0;
    // Runs over a copy, because the loop erases from the selection. Selected images of other
    // folios stay untouched.
    for (int32_t n : std::vector<int32_t>(p.selected.begin(), p.selected.end())) {
        auto it = p.records.find(n);
        if (it == p.records.end() || it->second.folio != p.folio) continue;
        if (!DkDelete(p.db, &n, nullptr)) continue;
        std::string path = ImagePath(p, it->second);
        std::error_code ec;
        if (!path.empty()) fs::remove(path, ec);
        // The number may be given to a later image, which could otherwise show this old stamp.
        DkDelete(p.stamps, &n, nullptr);
        p.records.erase(it);
        p.selected.erase(n);
        ++count;
    }
    // Jobs for deleted images leave the queue as well. One already handed out by NextStampJob is
    // refused by WriteStamp while its record is gone.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const ImageRef& r) { return r.store == current_ && !p.records.count(r.number); }),
                   pending_.end());
    return count;
}

int Model::UpdateDetails(int32_t number, const std::string& title, const std::string& keywords,
                         const StoreTransitionRecord* transition) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return STORE_ERR_NOT_OPEN;
    Part& p = parts_[current_];
    auto it = p.records.find(number);
    if (it == p.records.end()) return STORE_ERR_NOT_FOUND;
    // The edit is made on a copy, so a failed write leaves the record in memory as it was. Long
    // texts are cut one byte short of the field to keep a terminator.
    StoreRecord r = it->second;
    std::memset(r.title, 0, sizeof r.title);
    std::memcpy(r.title, title.data(), std::min(title.size(), sizeof r.title - 1));
    std::memset(r.keywords, 0, sizeof r.keywords);
    std::memcpy(r.keywords, keywords.data(), std::min(keywords.size(), sizeof r.keywords - 1));
    if (transition) ApplyTransition(*transition, r);
    if (DkWrite(p.db, &number, nullptr, &r, int32_t(sizeof r)) != 1) return STORE_ERR_DATABASE;
    it->second = r;
    return STORE_ERR_NONE;
}

// Returns how many records were written, or a negated error code. Names without a record are
// skipped, and either store may be changed, since FindName looks in both.
int Model::ImportKeywords(const std::vector<KeywordEntry>& entries) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return -STORE_ERR_NOT_OPEN;
    int written = 0;
    for (const KeywordEntry& e : entries) {
        const ImageRef ref = FindName(e.name);
        if (!ref) continue;
        Part& p = parts_[ref.store];
        auto it = p.records.find(ref.number);
        if (it == p.records.end()) continue;
        StoreRecord r = it->second;
        std::memset(r.keywords, 0, sizeof r.keywords);
        std::memcpy(r.keywords, e.keywords.data(), std::min(e.keywords.size(), sizeof r.keywords - 1));
        int32_t number = ref.number;
        if (DkWrite(p.db, &number, nullptr, &r, int32_t(sizeof r)) != 1) return -STORE_ERR_DATABASE;  // those before it stay written
        it->second = r;
        ++written;
    }
    return written;
}

bool Model::ReadStamp(ImageRef ref, std::vector<uint8_t>& dib) const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_ || !ref) return false;
    int32_t key = ref.number;
    int32_t size = DkReadInto(parts_[ref.store].stamps, &key, nullptr, nullptr, 0);
    if (size != int32_t(kStampBytes)) return false;  // also a stamp of 10 bytes
    dib.resize(kStampBytes);
    if (DkReadInto(parts_[ref.store].stamps, &key, nullptr, dib.data(), int32_t(dib.size())) != size) return false;
    return ValidStamp(dib);
}

bool Model::WriteStamp(ImageRef ref, const std::vector<uint8_t>& dib) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_ || !ref || !ValidStamp(dib) || !parts_[ref.store].records.count(ref.number)) return false;
    int32_t key = ref.number;
    return DkWrite(parts_[ref.store].stamps, &key, nullptr, dib.data(), int32_t(dib.size())) == 1;
}

// Takes the job off the queue for good: if no stamp gets written for it, the image is queued again
// only by a later Open.
bool Model::NextStampJob(ImageRef& ref) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_ || pending_.empty()) return false;
    ref = pending_.front();
    pending_.pop_front();
    return true;
}

int Model::PendingStamps() const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return int(pending_.size());
}

}  // namespace stc
