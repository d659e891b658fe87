// The store's model over the flat database, platform-free: two stores of image
// records with their files and stamps, folios, the selection and the shown page.
// Every operation locks the model, so the stamp worker may call it too.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "names.h"
#include "store.h"

namespace stc {

enum { kPersonal = 0, kSystem = 1, kStores = 2 };

struct ImageRef {
    int store = -1;
    int32_t number = 0;
    explicit operator bool() const { return store >= 0; }
};

// A stamp: a packed 8-bit DIB of 136 x 102 with a full colour table.
constexpr size_t kStampBytes = 40 + 256 * 4 + size_t(STORE_STAMP_WIDTH) * STORE_STAMP_HEIGHT;
bool ValidStamp(const std::vector<uint8_t>& dib);
// Image-file bytes as they are; a packed DIB (it begins with its header size)
// with the BMP file header it lacks. Empty when neither.
std::vector<uint8_t> ImageFileBytes(const uint8_t* data, size_t size);
// The file extension for image-file bytes, told by their first bytes.
const char* ExtensionFor(const std::vector<uint8_t>& bytes);

class Model {
public:
    ~Model() { Close(); }
    int Open(const std::string& folder, int recovery);  // 0, -1 or -2
    void Close();
    bool IsOpen() const;

    int Current() const;
    void SetCurrent(int which);

    // The current store's folios, selection and page.
    int Folio() const;
    bool SetFolio(int folio);
    int FolioSize(int folio) const;  // -1 for the current folio
    // Selected records of a folio from index start, at most max; total out.
    std::vector<StoreRecord> Selected(int folio, int start, int max, int* total) const;
    void SelectAll();
    // A click on an image of the current folio: alone, Ctrl toggles it, Shift
    // selects the run from the anchor (the last plain or Ctrl click) to it, Ctrl
    // with Shift adds that run. The clicked image becomes the current one.
    bool Click(int32_t number, bool ctrl, bool shift);
    bool IsSelected(int32_t number) const;
    int SelectedCount() const;  // of the current folio
    // The current image: the last clicked or found one while it is in the current
    // folio, else the folio's first selected image; 0 when none.
    int32_t CurrentNumber() const;
    int Offset() const;  // first shown image of the folio
    bool Find(int32_t number);  // selects it alone and shows its page
    void SetGrid(int columns, int rows);
    void Grid(int& columns, int& rows) const;
    // Moves the shown page by delta images (clamped) and answers count records of it.
    std::vector<StoreRecord> MovePage(int delta, int count);

    bool Get(ImageRef ref, StoreRecord& out) const;
    // A record's store name (case ignored) or a path of an image file inside
    // IMAGES\; the current store first.
    ImageRef FindName(const std::string& name) const;
    ImageRef FindFile(const std::string& name) const;
    // The image a caller's record means: its number with the same name in the
    // current store, else its store name, else its file name.
    ImageRef FindRecord(const StoreRecord& r) const;
    // The record and its file, checked against each other (the size of the file
    // and, with probe, the image's width and height): STORE_ERR_NONE or why not.
    int CheckedImage(ImageRef ref, StoreRecord& rec, std::string& path, bool probe = true) const;

    // Adds image-file bytes under the request's title, keywords, name and effect
    // fields, in the current folio; the new number out.
    int Add(const StoreRecord& request, const std::vector<uint8_t>& bytes, int32_t* number);
    int DeleteSelection();  // records, files and stamps; the count deleted
    // Writes an image's title and keywords and, unless null or refused by
    // ApplyTransition, its transition: STORE_ERR_NONE or why not.
    int UpdateDetails(int32_t number, const std::string& title, const std::string& keywords,
                      const StoreTransitionRecord* transition);

    // Writes the keywords of every entry's image (found by its store name, the
    // current store first; cut to the field); entries of unknown names are left.
    // The number of images written, or minus the error (a record that could not
    // be written ends the import; those before it stay written).
    int ImportKeywords(const std::vector<KeywordEntry>& entries);

    bool ReadStamp(ImageRef ref, std::vector<uint8_t>& dib) const;  // a valid stamp only
    bool WriteStamp(ImageRef ref, const std::vector<uint8_t>& dib);
    bool NextStampJob(ImageRef& ref);
    int PendingStamps() const;

private:
    struct Part {
        std::string dir, images;
        int db = -1, stamps = -1;
        std::map<int32_t, StoreRecord> records;
        int folio = 1;
        std::set<int32_t> selected;
        int offset = 0;  // first shown image of the folio
        int32_t current = 0, anchor = 0;
    };
    std::vector<int32_t> FolioNumbers(const Part& p, int folio) const;
    bool OpenPart(Part& p, const std::string& dir, int recovery, int& result);
    std::string ImagePath(const Part& p, const StoreRecord& r) const;

    mutable std::recursive_mutex mutex_;
    bool open_ = false;
    int current_ = kPersonal;
    int columns_ = 4, rows_ = 3;
    Part parts_[kStores];
    std::deque<ImageRef> pending_;
};

}  // namespace stc
