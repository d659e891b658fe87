/*
 * Builds title records and ".QCG" files, finds records inside a shared block, and picks the file
 * name for each title. BuildTitleFileRecord lays a line's parts out as one record, which
 * WriteQcgFile sends to a sink between the file header and the script. For a block,
 * ReadBlockRecord checks one entry and returns a view into the block, while BlockTitleName chooses
 * the name. The BlockNaming object carries the names list and any prompted answer from one title
 * to the next, so one object must serve a whole block, called in title order.
 */
#include "hostlink/core/title_export.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "hostlink/core/host_block.h"

namespace {

bool fits32(uint64_t v) { return v <= 0xFFFFFFFFu; }

void put(std::vector<uint8_t>* out, const void* data, size_t size) {
    if (!size) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

void put32(std::vector<uint8_t>* out, uint32_t v) { put(out, &v, 4); }

uint32_t read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An empty name counts as no name, here and in receivedAt.
const char* receivedFirst(const BlockNaming& n) {
    const char* name = n.received ? n.received->Name(0) : nullptr;
    return name && *name ? name : nullptr;
}

const char* receivedAt(const BlockNaming& n, int i) {
    const char* name = n.received ? n.received->Name(i) : nullptr;
    return name && *name ? name : nullptr;
}

void appendName(BlockNaming& n, const std::string& name) {
    n.list += '*';
    n.list += name;
}

// Without a prompt function the answer is the same as a cancelled prompt.
bool ask(BlockNaming& n, std::string* name) {
    if (!n.prompt) return false;
    return n.prompt(n.context, name);
}

}  // namespace

bool BuildTitleFileRecord(const TitleFileParts& p, uint32_t titleType, std::vector<uint8_t>* out) {
    out->clear();
    const bool page = p.page && p.pageSize;
    // The extra blocks travel inside the page part, so without a page they are dropped and their
    // flags stay clear. A non-null block of size 0 still sets its flag and writes a length word of
    // 0.
    const bool a = page && p.blockA, b = page && p.blockB;
    uint64_t pageLength = page ? p.pageSize : 0;
    // Each extra block adds its bytes and a 4-byte length word: a page of 1000 with blocks of 20
    // and 8 gives 1000 + 24 + 12 = 1036.
    if (a) pageLength += 4 + uint64_t(p.blockASize);
    if (b) pageLength += 4 + uint64_t(p.blockBSize);
    const size_t thumb = p.thumbnail ? p.thumbnailSize : 0;
    const size_t text = p.blockC ? p.blockCSize : 0;
    const size_t rendered = p.rendered ? p.renderedSize : 0;
    // Tested before the lengths are narrowed to 32 bits; on failure the output stays empty.
    if (!fits32(pageLength) || !fits32(thumb) || !fits32(text) || !fits32(rendered)) return false;
    TitleRecord h{};
    h.headerSize = TITLE_RECORD_HEADER_BYTES;
    h.flags = (a ? uint32_t(TITLE_FLAG_FIRST_BLOCK) : 0u) | (b ? uint32_t(TITLE_FLAG_SECOND_BLOCK) : 0u);
    h.pageLength = uint32_t(pageLength);
    h.titleType = titleType;
    h.thumbnailLength = uint32_t(thumb);
    h.textLength = uint32_t(text);
    h.renderedLength = uint32_t(rendered);
    out->reserve(size_t(TITLE_RECORD_HEADER_BYTES + pageLength + thumb + text + rendered));
    put(out, &h, sizeof h);
    if (page) put(out, p.page, p.pageSize);
    if (a) {
        put(out, p.blockA, p.blockASize);
        // The length follows its block, because SplitPagePart works from the end of the page part
        // and must meet the length first.
        put32(out, uint32_t(p.blockASize));
    }
    if (b) {
        put(out, p.blockB, p.blockBSize);
        put32(out, uint32_t(p.blockBSize));
    }
    put(out, p.thumbnail, thumb);
    put(out, p.blockC, text);
    put(out, p.rendered, rendered);
    return true;
}

// The script fields stay 0 here; WriteQcgFile sets them once it knows the record's size.
TitleFileHeader MakeTitleFileHeader(uint32_t magic, uint32_t duration, uint32_t crawlPosition, uint32_t titleType,
                                    uint32_t videoWidth, uint32_t videoHeight) {
    TitleFileHeader h;
    std::memset(&h, 0, sizeof h);
    h.magic = magic;
    h.duration = duration;
    h.crawlPosition = crawlPosition;
    h.titleType = titleType;
    h.videoWidth = videoWidth;
    h.videoHeight = videoHeight;
    return h;
}

// The header is taken by value, so the caller's copy keeps its own script fields. A failed write
// leaves the bytes already written in the sink.
bool WriteQcgFile(ByteSink& sink, TitleFileHeader header, const void* record, size_t recordSize, bool hasScript,
                  const void* script, size_t scriptSize) {
    header.scriptLength = header.scriptOffset = 0;
    if (hasScript) {
        // The script lies behind the record: its offset is the file's length there.
        const uint64_t at = uint64_t(TITLE_FILE_HEADER_BYTES) + recordSize;
        // Tested before the first write, so a refusal leaves the sink untouched. With the 144-byte
        // header and a record of 1000 bytes the script starts at 1144.
        if (!fits32(at) || !fits32(scriptSize) || !fits32(at + scriptSize)) return false;
        header.scriptOffset = uint32_t(at);
        header.scriptLength = uint32_t(scriptSize);
    }
    if (!sink.Write(&header, sizeof header)) return false;
    if (recordSize && !sink.Write(record, recordSize)) return false;
    if (hasScript && scriptSize && !sink.Write(script, scriptSize)) return false;
    return true;
}

uint32_t BlockTitleCount(const uint8_t* block, size_t size) {
    if (!block || size < HOST_BLOCK_OUT_HEADER_BYTES) return 0;
    const uint64_t stated = read32(block + 4);
    // The division drops a partly present entry: a block of 128 bytes has room for (128 - 92) / 12
    // = 3, so a stated count of 5 becomes 3.
    const uint64_t room = (size - HOST_BLOCK_OUT_HEADER_BYTES) / HOST_BLOCK_ENTRY_BYTES;
    return uint32_t(stated < room ? stated : room);
}

// On success the result points into the block and is valid only as long as the block is. An offset
// of 0 means a title without a record, which is kept apart from a damaged one.
BlockRecordState ReadBlockRecord(const uint8_t* block, size_t size, uint32_t index, BlockRecord* out) {
    *out = BlockRecord{};
    if (index >= BlockTitleCount(block, size)) return kBlockRecordBad;
    const uint32_t offset = read32(block + HOST_BLOCK_OUT_HEADER_BYTES + size_t(index) * HOST_BLOCK_ENTRY_BYTES);
    if (offset == 0) return kBlockRecordAbsent;
    // The first comparison must come first, since size - offset would wrap for an offset beyond
    // the end.
    if (offset > size || size - offset < TITLE_RECORD_HEADER_BYTES) return kBlockRecordBad;
    TitleRecord h;
    std::memcpy(&h, block + offset, sizeof h);
    // The 64-bit first term keeps the whole sum in 64 bits; four large lengths could otherwise
    // wrap to a small total and pass.
    const uint64_t total = uint64_t(TITLE_RECORD_HEADER_BYTES) + h.pageLength + h.thumbnailLength + h.textLength +
                           h.renderedLength;
    if (h.headerSize != TITLE_RECORD_HEADER_BYTES || total > size - offset) return kBlockRecordBad;
    out->data = block + offset;
    out->size = size_t(total);
    out->header = h;
    out->offset = offset;
    return kBlockRecordOk;
}

// 0 can stand for "none" because a real offset is never below the 32-byte header. With page 1000,
// no thumbnail and text 300 the name starts at 32 + 1000 + 300 - 260 = 1072.
size_t NewTitleNameOffset(const BlockRecord& r) {
    if (!r.data || r.header.textLength < kNewTitleRoomBytes) return 0;
    return size_t(TITLE_RECORD_HEADER_BYTES) + r.header.pageLength + r.header.thumbnailLength + r.header.textLength -
           kNewTitleRoomBytes;
}

// These are the types for which BlockTitleName fills the list; types 10, 20 and the default leave
// it untouched.
bool SendsTitleNames(int h) {
    switch (h) {
    case 5: case 11: case 12: case 14: case 15: case 18: case 19: case 21: case 22: return true;
    default: return false;
    }
}

BlockNameResult BlockTitleName(BlockNaming& n, int i, std::string* name, bool* writeIntoBlock) {
    *writeIntoBlock = false;
    name->clear();
    char number[32];
    std::snprintf(number, sizeof number, "%d.QCG", i);
    switch (n.hostType) {
    // The caller's path wins over the first received name, and the title's number is the last
    // resort.
    case 5: case 11: case 12: case 14: case 19: case 21: case 22:
        if (!n.path.empty()) *name = n.path;
        else if (const char* r = receivedFirst(n)) *name = r;
        else *name = number;
        n.list = *name;  // only the last title's name remains
        return kNameWrite;
    case 10:
        if (const char* r = receivedFirst(n)) *name = r;
        // Only a new title is worth a prompt; an existing one without a name is skipped.
        if (n.newTitle && name->empty()) {
            if (!ask(n, name)) return kNameCancelled;
            *writeIntoBlock = true;
        }
        return name->empty() ? kNameSkip : kNameWrite;
    case 20:
        // The host's title path; without one no file is written.
        if (n.hostTitlePath.empty()) return kNameSkip;
        *name = n.hostTitlePath;
        return kNameWrite;
    case 15:
        // Received names are matched to titles by index, and a title past the last name gets no
        // file. Type 15 goes on to the rules below only when no name was received.
        if (receivedFirst(n)) {
            const char* r = receivedAt(n, i);
            if (!r) return kNameSkip;
            *name = r;
            if (i == 0) n.list = *name;
            else appendName(n, *name);
            return kNameWrite;
        }
        [[fallthrough]];
    case 18: {
        if (!n.newTitle) {
            if (receivedFirst(n)) {
                const char* r = receivedAt(n, i);
                if (!r) return kNameSkip;
                *name = r;
            } else {
                *name = number;
            }
            if (i == 0) n.list = *name;
            else appendName(n, *name);
            return kNameWrite;
        }
        if (const char* r = receivedFirst(n)) *name = r;
        if (name->empty() || (n.hostType == 15 && n.untitledJob)) {
            if (!ask(n, name)) return kNameCancelled;
            // Storing the answer lets the block's next title find a received name instead of
            // prompting again; the added 1 covers the ending zero.
            if (n.received) n.received->Assign(name->c_str(), name->size() + 1);
            n.list = *name;
            return kNameWrite;
        }
        if (n.count > 1) {
            *name = lower(*name);
            // Everything from the first "_" gives way to the title's number: "News_0.qcg" becomes
            // "news_1.qcg" for title 1.
            const size_t under = name->find('_');
            if (under != std::string::npos) {
                char tail[32];
                std::snprintf(tail, sizeof tail, "_%d.qcg", i);
                *name = name->substr(0, under) + tail;
            }
        } else if (name->empty()) {
            std::snprintf(number, sizeof number, "%d.qcg", i);
            *name = number;
        }
        appendName(n, *name);
        return kNameWrite;
    }
    default: {
        // Host types without a rule of their own: numbered files in the program's folder.
        char own[32];
        // Title 7 becomes QCG00007.QCG; the folder is joined as it stands, so it must end with its
        // backslash.
        std::snprintf(own, sizeof own, "QCG%05d.QCG", i);
        *name = n.programDir + own;
        return kNameWrite;
    }
    }
}

// The extension is passed in lower case and without a dot, since it is compared with the
// lower-cased name: "News.TXT" with "qcg" gives "news.qcg".
std::string ExportTitleName(const char* chosen, const char* extension) {
    std::string s = lower(chosen ? chosen : "");
    if (s.find(extension) != std::string::npos) return s;
    const size_t dot = s.rfind('.');
    if (dot == std::string::npos) return s + "." + extension;
    return s.substr(0, dot + 1) + extension;
}

// Here the extension brings its own dot, unlike in ExportTitleName, because the cut removes the
// old one: "a.QCG" with ".CGR" gives "a.CGR".
std::string WithExtension(const std::string& path, const char* extension) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return path;
    return path.substr(0, dot) + extension;
}
