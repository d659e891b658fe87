// The EBU STL writer: GSI and TTI blocks, the block counts, and the file written
// beside its destination.
#include "subtitles/stl_writer.h"

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

// Lays out subtitle data as fixed-size byte blocks and hands them to a sink of function pointers.
// A stream runs in a set order: the general block with its totals blank, one text block for each
// record the caller's iterator returns, then the totals written back into the first block. The
// totals live in one module-wide counter, reset for each stream, so two streams must not be
// interleaved. For a file, a replaceable set of operations creates a temporary beside the
// destination and then either commits or discards it; both release the handle.
struct Counts {
    int32_t blocks, subtitles, groups, highestSubtitle, highestGroup;
};
Counts g_counts;

// A number left-aligned in decimal, at most width digits (the caller clips it).
void putNumber(uint8_t* at, int width, int64_t value)
{
    char digits[24];
    const int n = snprintf(digits, sizeof digits, "%lld", (long long)value);
    // Copies the digits without a terminator, so the spaces the caller put in the field remain as
    // padding: 42 at width 5 gives "42" and three spaces.
    memcpy(at, digits, size_t(n < width ? n : width));
}

// Two digits, the value taken modulo 100.
void putTwo(uint8_t* at, int32_t value)
{
    // Adding 100 before the second remainder keeps a negative value from producing characters
    // below '0'. A full year such as 2024 becomes 24.
    const int v = (value % 100 + 100) % 100;
    at[0] = uint8_t('0' + v / 10);
    at[1] = uint8_t('0' + v % 10);
}

// A first element of -1 marks the whole date as unset and leaves the field's spaces; the other two
// elements are not tested.
void putDate(uint8_t* at, const int32_t* date)
{
    if (date[0] == -1)
        return;
    putTwo(at, date[0]);
    putTwo(at + 2, date[1]);
    putTwo(at + 4, date[2]);
}

void putTimecode(uint8_t* at, const int32_t* parts)
{
    if (parts[0] == -1)
        return;
    for (int k = 0; k < 4; ++k)
        putTwo(at + 2 * k, parts[k]);
}

int64_t clip(int64_t v, int64_t most) { return v < 0 ? 0 : v > most ? most : v; }

// Returns 0 before touching b when a checked field is out of range. Fields straight from
// StlInitGsiFields are refused too, since their code page and frame rate are still -1.
int buildGsi(const StlGsiFields* g, uint8_t* b)
{
    if (g->CPN < 0 || g->CPN > 999 || (g->frameRate != 25 && g->frameRate != 30) || g->CCT < 0 || g->CCT > 9 ||
        g->LC < 0 || g->LC > 255)
        return 0;
    // Fields not set below stay blank, among them the three totals, which WriteStlCounts fills
    // once the blocks have been counted.
    memset(b, ' ', STL_GSI_BYTES);
    char cpn[4];
    snprintf(cpn, sizeof cpn, "%03d", int(g->CPN));
    memcpy(b + kGsiCPN, cpn, 3);
    memcpy(b + kGsiDFC, g->frameRate == 25 ? "STL25.01" : "STL30.01", 8);
    b[kGsiDSC] = '0';
    b[kGsiCCT] = '0';
    b[kGsiCCT + 1] = uint8_t('0' + g->CCT);
    static const char hex[] = "0123456789ABCDEF";
    b[kGsiLC] = uint8_t(hex[g->LC >> 4]);
    b[kGsiLC + 1] = uint8_t(hex[g->LC & 15]);
    // The order must match the offsets: six adjacent 32-character fields run from kGsiOPT at 16 up
    // to kGsiSLR at 208.
    const char* titles[] = {g->OPT, g->OET, g->TPT, g->TET, g->TN, g->TCD};
    for (int k = 0; k < 6; ++k)
        memcpy(b + kGsiOPT + k * kGsiTitleChars, titles[k], kGsiTitleChars);
    memcpy(b + kGsiSLR, g->SLR, kGsiListRefChars);
    putDate(b + kGsiCD, g->CD);
    putDate(b + kGsiRD, g->RD);
    if (g->RN >= 0 && g->RN <= 99)
        putTwo(b + kGsiRN, g->RN);
    // One copy fills two adjacent two-character fields, kGsiMNC at 251 and kGsiMNR at 253.
    memcpy(b + kGsiMNC, "9906", 4);
    b[kGsiTCS] = g->TCS == 1 ? '1' : '0';
    putTimecode(b + kGsiTCP, g->TCP);
    putTimecode(b + kGsiTCF, g->TCF);
    b[kGsiTND] = '1';
    b[kGsiDSN] = '1';
    memcpy(b + kGsiCO, g->CO, kGsiCountryChars);
    memcpy(b + kGsiPUB, g->PUB, kGsiPublisherChars);
    memcpy(b + kGsiSpare, g->spare, kGsiSpareChars);
    memcpy(b + kGsiUDA, g->UDA, kGsiUserChars);
    return 1;
}

// The text up to its terminator, at most one field; a break pair (0x8A 0x8A) that
// would not fit whole is left out, so the reader never sees half a break.
size_t fieldText(const char* text, uint8_t* field)
{
    const size_t length = strnlen(text, STL_TEXT_CHARS);
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    size_t n = 0;
    while (n < length && n < STL_TEXT_FIELD) {
        // A pair moves as one step of 2. With 111 of the 112 bytes used it would end at 113, so
        // the loop stops and the last byte is left to the filler. A lone 0x8A is copied like any
        // other byte.
        const size_t step = t[n] == kStlLineBreak && n + 1 < length && t[n + 1] == kStlLineBreak ? 2 : 1;
        if (n + step > STL_TEXT_FIELD)
            break;
        memcpy(field + n, t + n, step);
        n += step;
    }
    return n;
}

// ---- the C library's file: a new file beside the destination, renamed over it ----
struct StdFile {
    FILE* f;
    std::string temp;
};
unsigned g_tempCounter;

int stdWrite(void* h, const void* data, size_t count)
{
    return fwrite(data, 1, count, static_cast<StdFile*>(h)->f) == count;
}

int stdWriteAt(void* h, uint32_t offset, const void* data, size_t count)
{
    FILE* f = static_cast<StdFile*>(h)->f;
    const long end = ftell(f);
    const bool ok = end >= 0 && fseek(f, long(offset), SEEK_SET) == 0 && fwrite(data, 1, count, f) == count;
    // Goes back to the end even after a failed write, because stdWrite writes at the current
    // position.
    return (fseek(f, 0, SEEK_END) == 0 && ok) ? 1 : 0;
}

int stdCreate(const char* destination, StlSink* sink)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        snprintf(suffix, sizeof suffix, ".%u.tmp", g_tempCounter++);
        std::string temp = std::string(destination) + suffix;
        // A name that opens for reading is already taken, and "wb" would empty that file, so the
        // next counter value is tried.
        if (FILE* probe = fopen(temp.c_str(), "rb")) {
            fclose(probe);
            continue;
        }
        FILE* f = fopen(temp.c_str(), "wb");
        if (!f)
            return 0;
        *sink = StlSink{new StdFile{f, temp}, stdWrite, stdWriteAt};
        return 1;
    }
    return 0;
}

int stdCommit(StlSink* sink, const char* destination)
{
    auto* h = static_cast<StdFile*>(sink->handle);
    bool ok = fflush(h->f) == 0 && !ferror(h->f);
    // fclose stands first in the expression so that it runs even when the flush failed; its own
    // failure counts too, as closing can report a late write error.
    ok = fclose(h->f) == 0 && ok;
    if (ok && rename(h->temp.c_str(), destination) != 0) {
#ifdef _WIN32
        // The C library renames over no file here; the program installs its own file.
        remove(destination);
        ok = rename(h->temp.c_str(), destination) == 0;
#else
        ok = false;
#endif
    }
    if (!ok)
        remove(h->temp.c_str());
    delete h;
    sink->handle = nullptr;
    return ok ? 1 : 0;
}

void stdDiscard(StlSink* sink)
{
    auto* h = static_cast<StdFile*>(sink->handle);
    fclose(h->f);
    remove(h->temp.c_str());
    delete h;
    sink->handle = nullptr;
}

const StlFileOps kStdFileOps = {stdCreate, stdCommit, stdDiscard};
const StlFileOps* g_fileOps = &kStdFileOps;

}  // namespace

// Only the pointer is kept, so ops must outlive its use here. The returned pointer lets a caller
// put the earlier set back.
const StlFileOps* StlSetFileOps(const StlFileOps* ops)
{
    const StlFileOps* before = g_fileOps;
    g_fileOps = ops ? ops : &kStdFileOps;
    return before;
}

void StlInitGsiFields(StlGsiFields* g)
{
    // Spaces suit the text members but leave every number as 0x20202020, so each int32_t has to be
    // set to -1 below. A numeric member added to the struct needs the same.
    memset(g, ' ', sizeof *g);
    g->CPN = g->frameRate = g->DSC = g->CCT = g->LC = -1;
    for (int k = 0; k < 3; ++k)
        g->CD[k] = g->RD[k] = -1;
    g->RN = g->TNB = g->TNS = g->TNG = g->MNC = g->MNR = g->TCS = -1;
    for (int k = 0; k < 4; ++k)
        g->TCP[k] = g->TCF[k] = -1;
    g->TND = g->DSN = -1;
}

int WriteStlGsiBlock(StlSink* sink, const StlGsiFields* fields)
{
    uint8_t block[STL_GSI_BYTES];
    if (!sink || !fields || !buildGsi(fields, block))
        return 0;
    return sink->write(sink->handle, block, sizeof block);
}

int WriteStlTtiBlock(StlSink* sink, const StlSubtitleRecord* r)
{
    if (!sink || !r)
        return 0;
    uint8_t b[STL_TTI_BYTES];
    b[kTtiSGN] = uint8_t(r->SGN);
    // Low byte first: 300 is 0x012C and is stored as 2C 01.
    b[kTtiSN] = uint8_t(r->SN);
    b[kTtiSN + 1] = uint8_t(r->SN >> 8);
    b[kTtiEBN] = uint8_t(r->EBN);
    b[kTtiCS] = uint8_t(r->CS);
    for (int k = 0; k < 4; ++k) {
        b[kTtiTCI + k] = uint8_t(r->TCI[k]);
        b[kTtiTCO + k] = uint8_t(r->TCO[k]);
    }
    b[kTtiVP] = uint8_t(r->VP);
    b[kTtiJC] = uint8_t(r->JC);
    b[kTtiCF] = uint8_t(r->CF);
    const size_t n = fieldText(r->text, b + kTtiTF);
    memset(b + kTtiTF + n, kStlFiller, STL_TEXT_FIELD - n);
    return sink->write(sink->handle, b, sizeof b);
}

void StlResetCounts() { g_counts = Counts{}; }

// Blocks that share a number count as one subtitle: numbers 1, 1, 2 give three blocks and two
// subtitles. The highest marks start at 0, so a record numbered 0 raises only the block count.
void StlCountBlock(const StlSubtitleRecord* r)
{
    ++g_counts.blocks;
    if (r->SN > g_counts.highestSubtitle) {
        ++g_counts.subtitles;
        g_counts.highestSubtitle = r->SN;
    }
    if (r->SGN > g_counts.highestGroup) {
        ++g_counts.groups;
        g_counts.highestGroup = r->SGN;
    }
}

int WriteStlCounts(StlSink* sink)
{
    // The 13 bytes span three adjacent fields of 5, 5 and 3 characters, so a single writeAt places
    // all the totals.
    uint8_t b[kGsiCountChars];
    memset(b, ' ', sizeof b);
    putNumber(b, 5, clip(g_counts.blocks, 99999));
    putNumber(b + (kGsiTNS - kGsiTNB), 5, clip(g_counts.subtitles, 99999));
    if (g_counts.groups > 1)
        putNumber(b + (kGsiTNG - kGsiTNB), 3, clip(g_counts.groups, 999));
    return sink && sink->writeAt(sink->handle, kGsiTNB, b, sizeof b);
}

// Each record is finished with before next is called again, so the iterator may reuse one record.
// A null next gives a general block with no text blocks and totals of 0.
int WriteStlStream(StlSink* sink, const StlGsiFields* fields, StlNextSubtitleFn next)
{
    if (!WriteStlGsiBlock(sink, fields))
        return 0;
    StlResetCounts();
    if (next)
        for (StlSubtitleRecord* r = next(); r; r = next()) {
            StlCountBlock(r);
            if (!WriteStlTtiBlock(sink, r))
                return 0;
        }
    return WriteStlCounts(sink);
}

int WriteStlFile(const char* path, const StlGsiFields* fields, StlNextSubtitleFn next)
{
    if (!path || !*path)
        return 0;
    StlSink sink{};
    if (!g_fileOps->create(path, &sink))
        return 0;
    // The fields are checked only here, after the temporary exists, so refused fields also have to
    // go through discard.
    if (!WriteStlStream(&sink, fields, next)) {
        g_fileOps->discard(&sink);
        return 0;
    }
    return g_fileOps->commit(&sink, path);
}
