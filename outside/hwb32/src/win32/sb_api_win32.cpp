// The book's exported operations: entries, temporary items and the test seam.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "datakeep.h"
#include "sb_book.h"
#include "sb_files.h"
#include "sb_preview.h"
#include "tundra32_dialogs.h"

namespace sb {

// Built on the first call and kept until the process ends; the exported functions below share it.
Book& TheBook() {
    static Book book;
    return book;
}

namespace {

const char kClearQuestion[] = "Clear the entire scrap book?";
const char kCaption[] = "Scrap Book";
const char kDefaultName[] = "SCRAPBOOK.DAT";

// The bounded length lets a name field without a terminator be read, and holds the name to what
// EncodeFrame accepts.
std::string nameOf(const ScrapbookItem& item) {
    return std::string(item.name, strnlen(item.name, kMaxName));
}

// The buffer must have room for SB_TMP_NAME_SIZE bytes. The terminator counts, so a path of
// exactly that length is refused, as is the empty path that NewName returns on failure.
bool copyPath(char* buffer, const std::string& path) {
    if (!buffer || path.empty() || path.size() >= SB_TMP_NAME_SIZE) return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

// A null pointer becomes an empty string, which TmpStore::Parse refuses, so callers need no test
// of their own.
std::string pathArg(const char* path) {
    return path ? std::string(path, strnlen(path, SB_TMP_NAME_SIZE)) : std::string();
}

}  // namespace
}  // namespace sb

using namespace sb;

extern "C" {

// Opens the entries, then the temporary files, then the window. If the window cannot be made, the
// first two are undone, so the call can be repeated. While a book is open, another call returns
// null and leaves it as it is.
void* SB_ExOpen(const char* name, void* parent, const void* rect) {
    Book& b = TheBook();
    if (b.store.IsOpen() || !parent || !rect) return nullptr;
    const std::string path = SettingsPath(name && *name ? name : kDefaultName);
    if (!b.store.Open(path)) return nullptr;
    b.tmp.Attach(path);
    b.current = b.store.Count() ? 0 : -1;
    b.window = CreateBookWindow(static_cast<HWND>(parent), *static_cast<const RECT*>(rect));
    if (!b.window) {
        b.store.Close();
        b.tmp.Detach();
        b.current = -1;
        return nullptr;
    }
    return b.window;
}

void SB_Close(void) {
    Book& b = TheBook();
    DestroyBookWindow();
    b.store.Close();
    // Cleanup has to come before Detach, which forgets the folder and the tags that Cleanup works
    // from.
    b.tmp.Cleanup();
    b.tmp.Detach();
    b.current = b.dropping = -1;
}

void SB_SetParentResourceHandle(void* module) { TheBook().parentModule = static_cast<HMODULE>(module); }

int SB_Add(ScrapbookItem* item) {
    Book& b = TheBook();
    if (!item || !b.store.IsOpen()) return 0;
    Entry e;
    e.kind = item->kind;
    e.variant = item->variant;
    e.name = nameOf(*item);
    e.blocks = BlocksOfItem(*item);
    // Tested after BlocksOfItem, since that may supply a page blob or a preview for an item whose
    // own block slots are empty.
    if (e.blocks.data.empty() && e.blocks.image.empty() && e.blocks.preview.empty()) return 0;
    if (!b.store.Add(e)) return 0;
    b.current = int(b.store.Count()) - 1;
    RefreshBookWindow();
    return 1;
}

void SB_ShowItem(int index) {
    Book& b = TheBook();
    if (!b.store.Count()) return;
    // An index out of range goes to the nearest entry: with three entries, 7 shows entry 2 and -5
    // shows entry 0.
    b.current = std::clamp(index, 0, int(b.store.Count()) - 1);
    RefreshBookWindow();
}

int SB_GetItemIndex(void) { return TheBook().current; }

int SB_GetItem(int flag, int index, ScrapbookItem* record) {
    Book& b = TheBook();
    if (!record || index < 0 || size_t(index) >= b.store.Count()) return 0;
    // Works on a copy, so dropping the blocks below does not touch the stored entry.
    Entry e = b.store.At(size_t(index));
    if (!flag) e.blocks = Blocks{};  // the entry's kind and name only
    // The record's slots are overwritten with new handles without freeing earlier ones, so it
    // should hold no blocks on entry. The caller later releases the new ones with SB_Free.
    FillItem(*record, e);
    return 1;
}

int SB_Delete(int index, int) {
    Book& b = TheBook();
    // A negative index stands for the current entry; one past the end is refused by Remove.
    if (index < 0) index = b.current;
    if (index < 0 || !b.store.Remove(size_t(index))) return 0;
    const int count = int(b.store.Count());
    // Deleting the current entry leaves its number in place, which then shows the following entry.
    // If it was the last of three, min(2, 1) steps back to 1.
    b.current = count ? std::min(b.current, count - 1) : -1;
    if (b.current < 0 && count) b.current = 0;
    RefreshBookWindow();
    return 1;
}

int SB_Clear(int force) {
    Book& b = TheBook();
    if (!b.store.IsOpen()) return 0;
    if (!force && TundraAskBox(b.window, kClearQuestion, kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    const bool ok = b.store.Clear();
    // Clear can stop part way when a delete fails, so the current entry is set from what is left
    // and not from ok.
    b.current = b.store.Count() ? 0 : -1;
    RefreshBookWindow();
    return ok;
}

int SB_CurType(int type) {
    Book& b = TheBook();
    int previous = b.curType;
    b.curType = type;
    return previous;
}

int SB_CheckSpace(int32_t bytes) {
    Book& b = TheBook();
    // With no book open, the space is looked up for the place where the default book would live.
    const std::string path = b.store.IsOpen() ? b.store.Path() : SettingsPath(kDefaultName);
    return FreeSpace(path) >= int64_t(bytes);
}

int SB_GetTmpName(char* buffer, int kind) { return copyPath(buffer, TheBook().tmp.NewName(kind)); }

int SB_AddTmp(const char* name, int kind, int mode, const ScrapbookItem* item) {
    Book& b = TheBook();
    Blocks blocks;
    if (item) {
        blocks = BlocksOfItem(*item);
    } else {
        // Without an item the source is an entry of the book, and one being dropped takes
        // precedence over the current one.
        const int index = b.dropping >= 0 ? b.dropping : b.current;
        if (index < 0 || size_t(index) >= b.store.Count()) return 0;
        const Entry& e = b.store.At(size_t(index));
        if (mode == 4) {
            // The page's rendered image alone, stored as an image of kind 4.
            blocks.image = e.blocks.image.empty() ? e.blocks.preview : e.blocks.image;
            blocks.preview = e.blocks.preview;
        } else {
            blocks = e.blocks;
        }
    }
    // The write fails unless name lies in the temporary folder and its two-digit ending equals
    // kind, so names should come from SB_GetTmpName or SB_BuildTmpName.
    return b.tmp.Write(pathArg(name), kind, blocks);
}

// Both arguments are ignored: the tag goes to the file written last, so this must be called before
// another SB_AddTmp succeeds.
int SB_TagAsUsed(int, int) {
    TheBook().tmp.TagLastUsed();
    return 1;
}

// Covers each file tagged as used so far, not just the last one.
int SB_TagAsSaved(int, int) {
    TheBook().tmp.TagUsedSaved();
    return 1;
}

int SB_InScrapBook(const char* path) {
    int kind;
    Blocks blocks;
    // Reads and verifies the whole file, so a fitting name alone is not enough.
    return TheBook().tmp.Read(pathArg(path), kind, blocks);
}

int SB_GetType(const char* path) {
    int kind = 0;
    Blocks blocks;
    return TheBook().tmp.Read(pathArg(path), kind, blocks) ? kind : 0;
}

// The slots are requests on entry, where 1 asks for that block, and new handles on return, which
// the caller frees. The result is 1 if at least one block was delivered; a readable file without
// the wanted block gives 0 but still sets the kind.
int SB_GetTmp(const char* path, ScrapbookItem* item) {
    if (!item) return 0;
    int kind;
    Blocks blocks;
    if (!TheBook().tmp.Read(pathArg(path), kind, blocks)) {
        // A request's 1 is no handle: it must not reach SB_Free.
        for (uint32_t* slot : {&item->data, &item->image, &item->preview})
            if (*slot == 1) *slot = 0;
        return 0;
    }
    int delivered = 0;
    // Each requested slot gets a block or 0, never keeps the request's 1.
    auto deliver = [&](uint32_t& slot, const std::vector<uint8_t>& bytes) {
        slot = NewBlock(bytes);
        delivered += slot != 0;
    };
    // An encoded item gets its data block without asking. The caller's kind must be tested here,
    // before it is replaced below.
    if (item->kind == SB_KIND_ENCODED || item->data == 1) deliver(item->data, blocks.data);
    if (item->image == 1) deliver(item->image, blocks.image);
    if (item->preview == 1) deliver(item->preview, blocks.preview);
    item->kind = uint32_t(kind);
    return delivered != 0;
}

int SB_BuildTmpName(char* name, int type, uint32_t value) {
    Book& b = TheBook();
    if (!name || !b.tmp.Attached() || type < 0 || type > 99) return 0;
    // Only composes the path: the file need not exist, and the id is not reserved.
    return copyPath(name, b.tmp.PathFor(value, type));
}

int SB_TestStoreFault(int mode, int count) {
    Book& b = TheBook();
    return b.store.IsOpen() && DkTestFault(b.store.Handle(), mode, count);
}

}  // extern "C"
