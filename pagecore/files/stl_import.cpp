// EBU STL subtitle import: the GSI block, TTI blocks with comments and text
// clean-up, extension chains, cumulative sets and the collecting callback.
// Every read is bounded by the bytes the source delivers and by the block
// count of the GSI block; joined texts are cut to the record's size.
#include "stl_import.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine_util.h"

namespace {

// ---- the C library's opener ----
size_t fileRead(void* h, void* buffer, size_t count) { return std::fread(buffer, 1, count, static_cast<FILE*>(h)); }
void fileClose(void* h) { std::fclose(static_cast<FILE*>(h)); }
int openWithCLibrary(const char* path, StlSource* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    *out = StlSource{f, fileRead, fileClose};
    return 1;
}
// Never null: StlSetFileOpener puts the C library opener back when given null.
StlOpenFn g_open = openWithCLibrary;

// A source may deliver less than asked for, so reading goes on until count is reached. No bytes,
// or more than requested, counts as failure.
bool readExactly(StlReader* r, void* buffer, size_t count) {
    size_t done = 0;
    auto* b = static_cast<uint8_t*>(buffer);
    while (done < count) {
        size_t n = r->source->read(r->source->handle, b + done, count - done);
        if (n == 0 || n > count - done) return false;
        done += n;
    }
    return true;
}

// A number field of the GSI block: blanks around decimal digits, within its
// width; anything else gives 0.
int32_t number(const uint8_t* field, int width) {
    // Zero bytes are trimmed at the end only. "7" followed by a blank or a zero gives 7, but a
    // blank between digits, as in "1 2", gives 0.
    int a = 0, b = width;
    while (a < b && field[a] == ' ') ++a;
    while (b > a && (field[b - 1] == ' ' || field[b - 1] == 0)) --b;
    if (a == b) return 0;
    int32_t v = 0;
    for (int i = a; i < b; ++i) {
        if (field[i] < '0' || field[i] > '9') return 0;
        v = v * 10 + (field[i] - '0');
    }
    return v;
}

// Nothing is trimmed here, so a blank gives 0 for the whole field; "1F" gives 31.
int32_t hexNumber(const uint8_t* field, int width) {
    int32_t v = 0;
    for (int i = 0; i < width; ++i) {
        const int ch = field[i];
        if (!std::isxdigit(ch)) return 0;
        v = v * 16 + (std::isdigit(ch) ? ch - '0' : (std::tolower(ch) - 'a' + 10));
    }
    return v;
}

// The target needs width + 1 characters; blanks that pad the field are kept.
void chars(char* out, const uint8_t* field, int width) {
    std::memcpy(out, field, size_t(width));
    out[width] = 0;
}

void date(int32_t* out, const uint8_t* field) {
    // Two-digit years: 00-49 are 2000-2049, 50-99 1900-1999; a year that is not two
    // digits (a blank date) stays 0.
    const bool digits = field[0] >= '0' && field[0] <= '9' && field[1] >= '0' && field[1] <= '9';
    const int32_t yy = number(field, 2);
    // Without the digit test a blank year, which number reads as 0, would turn into 2000.
    out[0] = !digits ? 0 : yy < 50 ? 2000 + yy : 1900 + yy;
    out[1] = number(field + 2, 2);
    out[2] = number(field + 4, 2);
}

void timecode(int32_t* out, const uint8_t* field) {
    for (int k = 0; k < 4; ++k) out[k] = number(field + 2 * k, 2);
}

// Numbers start at -1 to tell "not read" from a real 0. The cleared next link and inUse flag are
// what the chain walks rely on to stop.
void initSubtitle(StlSubtitleRecord* r) {
    std::memset(r, 0, sizeof *r);
    r->SGN = r->SN = r->EBN = r->CS = -1;
    for (int k = 0; k < 4; ++k) r->TCI[k] = r->TCO[k] = -1;
    r->VP = r->JC = r->CF = -1;
}

// Appends text to a joined text, cut at the record's last character.
void appendCut(char* text, const char* more) {
    size_t used = strnlen(text, STL_TEXT_CHARS - 1);
    // Keeps one character for the terminating zero; once the text is full, room is 0 and nothing
    // more is added.
    size_t room = STL_TEXT_CHARS - 1 - used;
    size_t n = strnlen(more, room);
    std::memcpy(text + used, more, n);
    text[used + n] = 0;
}

// One frame before a time code, borrowing through seconds, minutes and hours.
void oneFrameBefore(const int32_t* in, int32_t* out, int frameRate) {
    // Working on a copy lets in and out be the same array. At 25 frames, 0:01:00:00 borrows down
    // to 0:00:59:24.
    int32_t t[4] = {in[0], in[1], in[2], in[3]};
    // Zero has no frame before it and stays zero, which also means the hours cannot go below 0
    // further down.
    if (t[0] <= 0 && t[1] <= 0 && t[2] <= 0 && t[3] <= 0) {
        for (int k = 0; k < 4; ++k) out[k] = 0;
        return;
    }
    if (t[3] > 0) {
        --t[3];
    } else {
        t[3] = frameRate - 1;
        if (t[2] > 0) {
            --t[2];
        } else {
            t[2] = 59;
            if (t[1] > 0) {
                --t[1];
            } else {
                t[1] = 59;
                --t[0];
            }
        }
    }
    std::memcpy(out, t, sizeof t);
}

void freeChain(StlSubtitleRecord* r) {
    while (r) {
        // The link has to be read before its record is freed.
        StlSubtitleRecord* next = r->next;
        CgMemFree(r);
        r = next;
    }
}

// Delivers the records in use from first on; 0 when the callback refused one.
int deliver(StlSubtitleRecord* first, StlSubtitleCallback callback) {
    for (StlSubtitleRecord* r = first; r && r->inUse; r = r->next) {
        const int kept = callback ? callback(r) : 1;
        // Cleared even on refusal, so the record can be reused. A callback that wants to keep the
        // contents must copy them.
        r->inUse = 0;
        if (!kept) return 0;
    }
    return 1;
}

// Each member of a cumulative set ends one frame before the next begins and
// passes its text on to it.
void joinSet(StlSubtitleRecord* first, int frameRate) {
    // Going in order lets the text build up: A, B and C become A, A/B and A/B/C on separate lines.
    // The last member keeps its own end time.
    for (StlSubtitleRecord* r = first; r && r->inUse && r->next && r->next->inUse; r = r->next) {
        StlSubtitleRecord* n = r->next;
        oneFrameBefore(n->TCI, r->TCO, frameRate);
        // The next record's text is both a source and the target, so the joined text is built
        // aside.
        char joined[STL_TEXT_CHARS];
        std::memcpy(joined, r->text, sizeof joined);
        joined[STL_TEXT_CHARS - 1] = 0;
        appendCut(joined, "\r\n");
        appendCut(joined, n->text);
        std::memcpy(n->text, joined, sizeof joined);
    }
}

StlSubtitleArray g_array{};

}  // namespace

void StlSetFileOpener(StlOpenFn open) { g_open = open ? open : openWithCLibrary; }

// Blanks come first; the numbers and terminating zeros are then set over them, so the order
// matters.
void StlInitTextRecord(StlGsiRecord* g) {
    std::memset(g, ' ', sizeof *g);
    g->CPN = g->frameRate = g->DSC = g->CCT = g->LC = -1;
    for (int k = 0; k < 3; ++k) g->CD[k] = g->RD[k] = -1;
    g->RN = g->TNB = g->TNS = g->TNG = g->MNC = g->MNR = g->TCS = -1;
    for (int k = 0; k < 4; ++k) g->TCP[k] = g->TCF[k] = -1;
    g->TND = g->DSN = -1;
    char* fields[] = {g->OPT, g->OET, g->TPT, g->TET, g->TN, g->TCD, g->PUB, g->EN, g->ECD};
    for (char* f : fields) f[32] = 0;
    g->SLR[16] = 0;
    g->CO[3] = 0;
}

// The block is read whole before anything is stored, so a short read leaves the record and the
// reader's limits as they were. f then steps through the fields in file order, and each line
// depends on the steps before it.
int StlReadGsiBlock(StlReader* r, StlGsiRecord* g) {
    uint8_t b[STL_GSI_BYTES];
    if (!readExactly(r, b, sizeof b)) return 0;
    StlInitTextRecord(g);
    const uint8_t* f = b;
    g->CPN = number(f, 3), f += 3;
    const int rate = number(f + 3, 2);
    // "STL25.01" gives 25. A rate outside 1 to 60, or one that is not a number, falls back to 25,
    // so frameRate - 1 is always a usable frame number.
    g->frameRate = rate >= 1 && rate <= 60 ? rate : 25;
    f += 8;
    // Kept as the raw character code, unlike the number fields around it.
    g->DSC = *f++;
    g->CCT = number(f, 2), f += 2;
    g->LC = hexNumber(f, 2), f += 2;
    chars(g->OPT, f, 32), f += 32;
    chars(g->OET, f, 32), f += 32;
    chars(g->TPT, f, 32), f += 32;
    chars(g->TET, f, 32), f += 32;
    chars(g->TN, f, 32), f += 32;
    chars(g->TCD, f, 32), f += 32;
    chars(g->SLR, f, 16), f += 16;
    date(g->CD, f), f += 6;
    date(g->RD, f), f += 6;
    g->RN = number(f, 2), f += 2;
    g->TNB = number(f, 5), f += 5;
    g->TNS = number(f, 5), f += 5;
    g->TNG = number(f, 3), f += 3;
    g->MNC = number(f, 2), f += 2;
    g->MNR = number(f, 2), f += 2;
    g->TCS = number(f, 1), f += 1;
    timecode(g->TCP, f), f += 8;
    timecode(g->TCF, f), f += 8;
    g->TND = number(f, 1), f += 1;
    g->DSN = number(f, 1), f += 1;
    chars(g->CO, f, 3), f += 3;
    chars(g->PUB, f, 32), f += 32;
    chars(g->EN, f, 32), f += 32;
    chars(g->ECD, f, 32), f += 32;
    r->frameRate = g->frameRate;
    // This count bounds all later block reads; if the field is not a number it is 0, and the
    // import ends without subtitles.
    r->blockLimit = g->TNB;
    return 1;
}

// Returns 1 for a subtitle block, 0 when the source ends inside the allowed count, and -1 when
// that count is used up.
int StlReadTtiBlock(StlReader* r, StlSubtitleRecord* rec) {
    uint8_t b[STL_TTI_BYTES];
    do {
        if (r->blocksRead >= r->blockLimit) return -1;
        if (!readExactly(r, b, sizeof b)) return 0;
        // Comment blocks count against the limit too.
        ++r->blocksRead;
    } while (b[15] != 0);  // a comment block: the next one takes its place
    rec->SGN = b[0];
    // Low byte first: 0x2C, 0x01 gives 300.
    rec->SN = b[1] | b[2] << 8;
    rec->EBN = b[3];
    rec->CS = b[4];
    for (int k = 0; k < 4; ++k) {
        rec->TCI[k] = b[5 + k];
        rec->TCO[k] = b[9 + k];
    }
    rec->VP = b[13];
    rec->JC = b[14];
    rec->CF = b[15];
    // The text field up to the unused-space code: control codes become
    // blanks, CR/LF codes become CR and LF in turn. No code-table translation.
    const uint8_t* field = b + 16;
    int n = 0;
    // Two 0x8A codes in a row make one CR LF pair. The switch starts afresh with each block.
    bool cr = true;
    for (; n < STL_TEXT_FIELD && field[n] != 0x8F; ++n) {
        uint8_t ch = field[n];
        if (ch == 0x8A) {
            ch = cr ? 0x0D : 0x0A;
            cr = !cr;
        } else if (ch < 0x20) {
            ch = ' ';
        }
        rec->rawText[n] = char(ch);
    }
    rec->rawText[n] = 0;
    return 1;
}

// The link is written only on success, so a failed allocation leaves the chain intact. It serves
// for the head and for next links alike.
int StlAllocSubtitleRecord(StlSubtitleRecord** link) {
    auto* r = static_cast<StlSubtitleRecord*>(CgMemAlloc(sizeof(StlSubtitleRecord)));
    if (!r) return 0;
    initSubtitle(r);
    *link = r;
    return 1;
}

// Reads one subtitle with its extension blocks and joins their text in rec. Returns 1 for a single
// subtitle, 3 for a cumulative set member with more to follow, 2 for the end of a set, 0 when only
// comments were left and -1 on failure. *blocks includes comment blocks.
int StlReadSubtitle(StlReader* r, StlSubtitleRecord* rec, int* blocks) {
    int count = 0;
    if (blocks) *blocks = 0;
    const long before = r->blocksRead;
    int got = StlReadTtiBlock(r, rec);
    count += int(r->blocksRead - before);
    if (blocks) *blocks = count;
    if (got == -1 && count > 0) return 0;  // the blocks ended on comments
    if (got != 1) return -1;
    rec->inUse = 1;
    rec->text[0] = 0;
    appendCut(rec->text, rec->rawText);
    // Block number 255 marks the last block of a subtitle; records left on the chain from earlier
    // subtitles are used again before new ones are allocated.
    for (StlSubtitleRecord* last = rec; last->EBN != 255;) {
        if (!last->next && !StlAllocSubtitleRecord(&last->next)) return -1;
        StlSubtitleRecord* ext = last->next;
        const long at = r->blocksRead;
        got = StlReadTtiBlock(r, ext);
        count += int(r->blocksRead - at);
        if (blocks) *blocks = count;
        if (got != 1) return -1;
        // Extensions hang on the same chain as set members. Marked unused, they are neither joined
        // nor delivered, and the next member may take over their records.
        ext->inUse = 0;
        appendCut(rec->text, ext->rawText);
        last = ext;
    }
    if (rec->CS == 0) return 1;
    if (rec->CS == 1 || rec->CS == 2) return 3;
    return 2;
}

// Reads the GSI block, then gathers each subtitle or cumulative set on one chain and delivers it.
// Returns 0 on a read or memory failure or when the callback refuses a record. The source stays
// open for the caller to close.
int StlImportSource(StlSource* source, StlGsiCallback gsiCallback, StlSubtitleCallback subtitleCallback) {
    if (!source || !source->read) return 0;
    StlReader reader{source, 0, 0, 25};
    StlGsiRecord gsi;
    if (!StlReadGsiBlock(&reader, &gsi)) return 0;
    // The record lives on this function's stack, so the callback must copy whatever it wants to
    // keep.
    if (gsiCallback) gsiCallback(&gsi);
    StlSubtitleRecord* first = nullptr;
    if (!StlAllocSubtitleRecord(&first)) return 0;
    StlSubtitleRecord* current = first;
    int result = 1;
    while (reader.blocksRead < reader.blockLimit) {
        int blocks = 0;
        const int status = StlReadSubtitle(&reader, current, &blocks);
        if (status == 0) break;
        if (status < 0) {
            result = 0;
            break;
        }
        if (status == 3) {
            // An extension of this member may already have left a record here.
            if (!current->next && !StlAllocSubtitleRecord(&current->next)) {
                result = 0;
                break;
            }
            current = current->next;
            continue;
        }
        // Joining must come before delivery, which clears the inUse flags that joinSet goes by.
        if (status == 2) joinSet(first, reader.frameRate);
        if (!deliver(first, subtitleCallback)) {
            result = 0;
            break;
        }
        // The next subtitle or set starts over at the head and reuses the chain.
        current = first;
    }
    freeChain(first);
    return result;
}

int StlImportFile(const char* path, StlGsiCallback gsiCallback, StlSubtitleCallback subtitleCallback) {
    if (!path) return 0;
    const char* ext = PathGetExtension(path);
    // The length test comes first, so the three letters can be read; they match in either case.
    if (ext == path || std::strlen(ext) != 3 || std::tolower(uint8_t(ext[0])) != 's' ||
        std::tolower(uint8_t(ext[1])) != 't' || std::tolower(uint8_t(ext[2])) != 'l')
        return 0;
    // Starts zeroed, so an opener that sets no close function leaves null for the test below.
    StlSource source{};
    if (!g_open(path, &source)) return 0;
    const int result = StlImportSource(&source, gsiCallback, subtitleCallback);
    if (source.close) source.close(source.handle);
    return result;
}

// ---- the engine's subtitle array ----
StlSubtitleArray& StlSubtitles() { return g_array; }

// Stores a copy, so the caller's record may be reused afterwards. Returns 0 for a null record or
// when memory runs out, with the stored records kept.
int StlAppendSubtitleRecord(const StlSubtitleRecord* record) {
    if (!record) return 0;
    StlSubtitleArray& a = g_array;
    // StlSubtitles hands out the array for changing, so a count outside the capacity is brought
    // back before it is used as an index.
    if (a.count < 0 || a.count > a.capacity) a.count = a.capacity;
    if (a.count == a.capacity) {
        // Capacity goes 16, 32, 64 and so on; above 1 << 24 it grows by one record at a time.
        const int32_t grown = a.capacity < 16 ? 16 : a.capacity > (1 << 24) ? a.capacity + 1 : a.capacity * 2;
        auto* r = static_cast<StlSubtitleRecord*>(CgMemAlloc(size_t(grown) * sizeof(StlSubtitleRecord)));
        if (!r) return 0;
        if (a.records && a.count) std::memcpy(r, a.records, size_t(a.count) * sizeof(StlSubtitleRecord));
        // Growing moves the records, so pointers into the old array must not be kept across an
        // append.
        CgMemFree(a.records);
        a.records = r;
        a.capacity = grown;
    }
    a.records[a.count] = *record;
    // The copied link points into the importer's chain, which is reused and later freed.
    a.records[a.count].next = nullptr;
    ++a.count;
    return 1;
}

void StlFreeSubtitleArray() {
    CgMemFree(g_array.records);
    // Resetting count and capacity along with the pointer lets the next append start again at 16
    // records.
    g_array = StlSubtitleArray{};
}
