/*
 * Keeps item files in the folder sbtmp beside the book, with one State per id in files_ to decide
 * what Cleanup deletes. Attach fills that map from the folder, and Write adds to it and remembers
 * the id as the last written. TagLastUsed then marks that id used, and TagUsedSaved marks the used
 * ids saved, so the tags work only in this order. Cleanup needs the folder name and therefore has
 * to run before Detach.
 */
#include "sb_tmp.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "datakeep.h"
#include "sb_files.h"
#include "sb_store.h"

namespace sb {
namespace {

// Folds letter case and slash direction so that two spellings of a folder compare equal: C:/Book
// becomes c:\book. The result serves comparison, not opening files.
std::string lower(std::string s) {
    for (char& c : s) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
        if (c == '/') c = '\\';
    }
    return s;
}

// "SB" 8 hex digits ".T" 2 decimal digits, in any case.
bool parseFileName(const std::string& n, uint32_t& id, int& kind) {
    // The length test comes first because the fixed indexes after it rely on 2 + 8 + 2 + 2 = 14
    // characters.
    if (n.size() != 14 || std::toupper(static_cast<unsigned char>(n[0])) != 'S' ||
        std::toupper(static_cast<unsigned char>(n[1])) != 'B' || n[10] != '.' ||
        std::toupper(static_cast<unsigned char>(n[11])) != 'T')
        return false;
    uint32_t v = 0;
    for (int i = 2; i < 10; ++i) {
        int c = std::tolower(static_cast<unsigned char>(n[i]));
        if (!std::isxdigit(c)) return false;
        // Each digit shifts the earlier ones up by four bits, so SB0000001F.T04 yields id 31 and,
        // further down, kind 4.
        v = v << 4 | uint32_t(std::isdigit(c) ? c - '0' : c - 'a' + 10);
    }
    if (!std::isdigit(static_cast<unsigned char>(n[12])) || !std::isdigit(static_cast<unsigned char>(n[13])))
        return false;
    id = v;
    kind = (n[12] - '0') * 10 + (n[13] - '0');
    return true;
}

size_t lastSeparator(const std::string& p) { return p.find_last_of("\\/"); }

}  // namespace

void TmpStore::Attach(const std::string& bookPath) {
    Detach();
    size_t slash = lastSeparator(bookPath);
    std::string folder = (slash == std::string::npos ? std::string(".") : bookPath.substr(0, slash)) + kSep + "sbtmp";
    // On failure folder_ stays empty and the store counts as detached, so NewName and Parse
    // refuse.
    if (!MakeFolder(folder)) return;
    folder_ = folder;
    for (const std::string& n : ListFolder(folder_)) {
        uint32_t id;
        int kind;
        if (n.size() > 4 && lower(n.substr(n.size() - 4)) == ".new") {
            RemoveFile(folder_ + kSep + n);  // a write that never finished
        } else if (parseFileName(n, id, kind)) {
            // Used but not saved is the state that Cleanup keeps.
            files_[id] = State{true, false};
            // Moves nextId_ past the highest id found: ids 3 and 9 make it 10. At UINT32_MAX it
            // stays put instead of wrapping to 0.
            if (id >= nextId_) nextId_ = id == UINT32_MAX ? id : id + 1;
        }
    }
}

void TmpStore::Detach() {
    folder_.clear();
    files_.clear();
    haveLast_ = false;
    nextId_ = 1;
}

std::string TmpStore::PathFor(uint32_t id, int kind) const {
    char name[32];
    std::snprintf(name, sizeof name, "SB%08X.T%02d", unsigned(id), kind);
    return folder_ + kSep + name;
}

std::string TmpStore::NewName(int kind) {
    if (!Attached() || kind < 0 || kind > 99) return {};
    for (int tries = 0; tries < 1000; ++tries) {
        uint32_t id = nextId_++;
        if (nextId_ == 0) nextId_ = 1;
        bool taken = files_.count(id) != 0;
        // files_ is keyed by id alone, so an id counts as taken when a file of any of the 100
        // kinds has it. The counter moves on even if the name is never written, so two calls in a
        // row give different names.
        for (int k = 0; !taken && k < 100; ++k) taken = FileExists(PathFor(id, k));
        if (!taken) return PathFor(id, kind);
    }
    return {};
}

bool TmpStore::Parse(const std::string& path, uint32_t& id, int& kind) const {
    if (!Attached()) return false;
    size_t slash = lastSeparator(path);
    // The folder must match as well as the name, which confines Read and Write to the store's own
    // folder.
    if (slash == std::string::npos || lower(path.substr(0, slash)) != lower(folder_)) return false;
    return parseFileName(path.substr(slash + 1), id, kind);
}

bool TmpStore::Write(const std::string& path, int kind, const Blocks& b) {
    uint32_t id;
    int nameKind;
    if (!Parse(path, id, nameKind) || nameKind != kind) return false;
    std::vector<uint8_t> bytes = EncodeFrame(Frame{kTmpMagic, uint32_t(kind), id, {}, b});
    if (bytes.empty() || FreeSpace(folder_) < int64_t(bytes.size())) return false;
    if (!WriteFileReplacing(path, bytes)) return false;
    // Writing a file again clears its tags, so it has to be tagged as used once more to survive
    // Cleanup.
    files_[id] = State{};
    last_ = id;
    haveLast_ = true;
    return true;
}

bool TmpStore::Read(const std::string& path, int& kind, Blocks& b) const {
    uint32_t id;
    int nameKind;
    if (!Parse(path, id, nameKind)) return false;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, uint64_t(DK_MAX_DATA))) return false;
    Frame f;
    if (!DecodeFrame(bytes.data(), bytes.size(), kTmpMagic, f)) return false;
    // The header repeats the id and kind of the name, so a valid file renamed to another id or
    // kind is refused.
    if (f.word2 != id || int64_t(f.word1) != nameKind) return false;
    kind = nameKind;
    b = std::move(f.blocks);
    return true;
}

void TmpStore::TagLastUsed() {
    auto it = haveLast_ ? files_.find(last_) : files_.end();
    if (it != files_.end()) it->second.used = true;
}

void TmpStore::TagUsedSaved() {
    for (auto& [id, s] : files_)
        if (s.used) s.saved = true;
}

void TmpStore::Cleanup() {
    if (!Attached()) return;
    for (const std::string& n : ListFolder(folder_)) {
        uint32_t id;
        int kind;
        if (!parseFileName(n, id, kind)) continue;
        auto it = files_.find(id);
        // An id that is not in files_ is left alone. Of the known ones, only those used and not
        // yet saved stay on disk.
        if (it != files_.end() && (!it->second.used || it->second.saved)) RemoveFile(folder_ + kSep + n);
    }
    files_.clear();
    haveLast_ = false;
}

}  // namespace sb
