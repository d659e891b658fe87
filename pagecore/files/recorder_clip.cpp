// Recorder clip files: the still clip and the roll and crawl clips.
#include "recorder_clip.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine_util.h"
#include "file_seam.h"
#include "layout_runtime.h"

namespace {

// No coded packet begins with 0, 1: runs start with a count of at least 1, literal packets with 0
// and a length of at least 3, and line ends are 0, 0.
const uint8_t kEndMark[4] = {0, 1, 0, 0};

// Fields not set here stay zero; the callers fill in fileSize and dataSize once they know them.
RecorderClipHeader clipHeader(int32_t width, int32_t height, uint32_t compression, uint32_t kind) {
    RecorderClipHeader h{};
    h.signature[0] = 'R';
    h.signature[1] = 'X';
    h.dataOffset = sizeof h;
    h.infoSize = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCode = 0x1004;
    h.compression = compression;
    h.clipKind = kind;
    return h;
}

// The roll or crawl clip being written: its tables and counters.
struct RxWriter {
    // Set only while a roll or crawl clip is open; the append and finish calls return 0 without
    // it.
    RxColorTables* tables = nullptr;
    // Coded bytes written after the header so far, which also tells atDataEnd where the file must
    // end.
    uint32_t dataSize = 0;
    // rows adds up over roll bands and columns over crawl bands, while lastRows holds just the
    // latest crawl band's height.
    int32_t rows = 0, columns = 0, lastRows = 0;
    int32_t width = 0;  // pixels of a roll line (the page width rounded down to even)
};
// One writer is shared by the header, band and finish calls, so one roll or crawl clip can be
// written at a time.
RxWriter g_rx;

// The counters stay, because ExportRxFinish still needs them after the tables are gone.
void dropTables() {
    delete g_rx.tables;
    g_rx.tables = nullptr;
}

// The coded bytes go out whenever more than this many wait.
constexpr size_t kFlushBytes = 57308;

// True also when nothing had to be written yet; on false the bytes are still in out and dataSize
// is unchanged.
bool flush(FILE* f, std::vector<uint8_t>& out, bool always) {
    if (out.empty() || (!always && out.size() <= kFlushBytes)) return true;
    // The 64-bit sum cannot wrap, and the limit keeps header plus data within the header's 32-bit
    // sizes.
    if (uint64_t(g_rx.dataSize) + out.size() > 0xFFFFFFFFu - sizeof(RecorderClipHeader) - 4) return false;
    if (!ExportWorkingWrite(f, out.data(), out.size())) return false;
    g_rx.dataSize += uint32_t(out.size());
    out.clear();
    return true;
}

// The file ends where the counted data ends: then the next bytes go there.
bool atDataEnd(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    return std::ftell(f) == long(sizeof(RecorderClipHeader) + g_rx.dataSize);
}

}  // namespace

// Builds the whole clip in memory without touching g_rx, and writes it in one call once the sizes
// are known.
int ExportRxImage(const ExportImage* img, const char* path, int x, int y, int width, int height) {
    // Two neighbouring pixels share their colour samples, so an odd last column is dropped: 721
    // becomes 720.
    width &= ~1;
    if (!img || !img->pixels || !path || x < 0 || y < 0 || width < 0 || height < 0 || x + width > img->width ||
        y + height > img->height || img->strideBytes < img->width * 4)
        return 0;
    RxColorTables t;
    RxBuildColorTables(&t);
    // Zeros hold the header's place until the data size is known.
    std::vector<uint8_t> file(sizeof(RecorderClipHeader), 0);
    std::vector<uint8_t> line(size_t(width) * 2);
    for (int r = 0; r < height; ++r) {
        const auto* row = reinterpret_cast<const uint32_t*>(img->pixels + size_t(y + r) * size_t(img->strideBytes)) + x;
        RxEncodeRow(&t, row, width, line.data());
        RxRle8EncodeLine(line.data(), width * 2, file);
    }
    file.insert(file.end(), kEndMark, kEndMark + 4);
    const uint32_t dataSize = uint32_t(file.size() - sizeof(RecorderClipHeader));
    RecorderClipHeader h = clipHeader(width, height, 1, 16);
    h.fileSize = uint32_t(sizeof h) + dataSize;
    h.dataSize = dataSize;
    std::memcpy(file.data(), &h, sizeof h);
    std::string target(path);
    // The spare bytes leave room to add the extension in place; c_str() later stops at the first
    // zero.
    target.resize(target.size() + 8, '\0');
    PathReplaceExtension(target.data(), ".RX");
    return CgWriteFileReplacing(target.c_str(), file.data(), file.size()) == CG_WRITE_DONE ? 1 : 0;
}

bool PathIsRecorderClip(const char* path) {
    const char* e = PathGetExtension(path);
    // The second letter is read only if the first matched, so an empty extension stops at its
    // terminating zero.
    return path && e != path && (e[0] == 'R' || e[0] == 'r') && (e[1] == 'X' || e[1] == 'x');
}

// Starts a clip: the bands follow through ExportRxAppendBand, and ExportRxFinish replaces the
// provisional sizes.
int ExportRxHeader(FILE* f, LAYOUT_REC* page, int roll) {
    // Frees the tables of a clip that was never finished, which the reset below would otherwise
    // leak.
    dropTables();
    g_rx = RxWriter{};
    if (!f || !page) return 0;
    g_rx.tables = new RxColorTables;
    RxBuildColorTables(g_rx.tables);
    g_rx.width = page->pXPIXELS & ~1;
    RecorderClipHeader h = clipHeader(g_rx.width, page->pYLINES, roll ? 1 : 17, roll ? 17 : 18);
    h.fileSize = sizeof h + 2;  // until finished
    if (std::fseek(f, 0, SEEK_SET) != 0 || !ExportWorkingWrite(f, &h, sizeof h)) {
        dropTables();
        return 0;
    }
    return 1;
}

// A roll band adds the page's full height in lines; a crawl band adds the column pairs inside
// rect, whose edges are inclusive.
int ExportRxAppendBand(FILE* f, LAYOUT_REC* page, const ExportImage* band, int roll, const int32_t rect[4]) {
    const RxColorTables* t = g_rx.tables;
    // Crawl columns are stepped through in whole 32-bit pixels, hence the stride must divide by 4.
    if (!f || !page || !t || !band || !band->pixels || band->strideBytes < band->width * 4 || band->strideBytes % 4)
        return 0;
    if (!atDataEnd(f)) return 0;
    std::vector<uint8_t> out;
    out.reserve(kFlushBytes * 2);
    if (roll) {
        const int w = g_rx.width, rows = page->pYLINES;
        if (band->width < w || band->height < rows) return 0;
        std::vector<uint8_t> line(size_t(w) * 2);
        for (int r = 0; r < rows; ++r) {
            RxEncodeRow(t, reinterpret_cast<const uint32_t*>(band->pixels + size_t(r) * size_t(band->strideBytes)), w,
                      line.data());
            RxRle8EncodeLine(line.data(), w * 2, out);
            if (!flush(f, out, false)) return 0;
        }
        if (!flush(f, out, true)) return 0;
        g_rx.rows += rows;
        return 1;
    }
    if (!rect) return 0;
    // The rectangle within this band, clamped to the band image and the page.
    const LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    const int64_t o = w ? w->renderOrigin[0] : 0;
    // Clamping before the subtraction keeps the band column from going negative.
    const int64_t left = std::max<int64_t>(rect[0], o) - o;
    int64_t last = std::min<int64_t>(rect[2], o + page->pXPIXELS - 1) - o;
    last = std::min<int64_t>(last, band->width - 1);
    const int64_t first = left & ~int64_t(1);
    // Start and count are both rounded down to even. With o = 720 and rect columns 731 to 904 in a
    // wide enough band, left is 11 and last 184, so first is 10 and 175 columns become 174.
    const int64_t columns = last >= first ? (last - first + 1) & ~int64_t(1) : 0;
    const int64_t top = std::max<int64_t>(rect[1], 0);
    const int64_t bottom = std::min<int64_t>({int64_t(rect[3]), int64_t(band->height) - 1, int64_t(page->pYLINES) - 1});
    const int rows = bottom >= top ? int(bottom - top + 1) : 0;
    if (rows > 0 && columns > 0) {
        std::vector<uint8_t> lines(size_t(rows) * 4);
        uint8_t* yLeft = lines.data();
        uint8_t* cb = yLeft + rows;
        uint8_t* yRight = cb + rows;
        uint8_t* cr = yRight + rows;
        const int stride = band->strideBytes / 4;
        const auto* origin = reinterpret_cast<const uint32_t*>(band->pixels + size_t(top) * size_t(band->strideBytes));
        for (int64_t x = first; x < first + columns; x += 2) {
            RxEncodeColumnPair(t, origin + x, stride, rows, yLeft, cb, yRight, cr);
            // Each column pair becomes four coded lines in this order, each with its own line end.
            for (const uint8_t* l : {yLeft, cb, yRight, cr}) RxRle8EncodeLine(l, rows, out);
            if (!flush(f, out, false)) return 0;
        }
        if (!flush(f, out, true)) return 0;
        g_rx.columns += int32_t(columns);
    }
    // Replaced rather than added up, since crawl bands extend the clip sideways.
    g_rx.lastRows = rows;
    return 1;
}

int ExportRxFinish(FILE* f, int roll) {
    if (!g_rx.tables) return 0;
    // Dropped before the checks so that each exit below has released them.
    dropTables();
    if (!f) return 0;
    // Sent through flush so that the end mark is counted in dataSize.
    std::vector<uint8_t> end(kEndMark, kEndMark + 4);
    RecorderClipHeader h;
    if (!atDataEnd(f) || !flush(f, end, true) || std::fseek(f, 0, SEEK_SET) != 0 || std::fread(&h, sizeof h, 1, f) != 1)
        return 0;
    // Stops a roll clip from being finished as a crawl, or a foreign header from being
    // overwritten.
    if (h.signature[0] != 'R' || h.signature[1] != 'X' || h.dataOffset != sizeof h || h.clipKind != (roll ? 17u : 18u))
        return 0;
    h.dataSize = g_rx.dataSize;
    h.fileSize = h.dataOffset + g_rx.dataSize;
    if (roll) {
        h.height = g_rx.rows;
    } else {
        h.width = g_rx.columns;
        h.height = g_rx.lastRows;
    }
    // The read left the position behind the header, and C streams need a reposition between
    // reading and writing anyway.
    return std::fseek(f, 0, SEEK_SET) == 0 && ExportWorkingWrite(f, &h, sizeof h) ? 1 : 0;
}
