// Page image files: the still, roll and crawl writers. A roll or crawl export is built in a temporary file beside its
// destination, which only a successful finish replaces.
#include "page_image.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "file_seam.h"
#include "page_export.h"
#include "recorder_clip.h"

namespace {

// The state of the one roll or crawl export that can be open. ExportStillImageFile fills it,
// ExportRollImageRows adds bands and ExportFinishRollImage moves the file into place; temp and
// destination name the files between those calls, and active is true only from a successful start
// until the export is finished or dropped.
struct Export {
    PageImageWriterState s{};
    std::string temp, destination;
    bool active = false;
    bool rx = false;        // a recorder clip instead of the own format
    long long written = 0;  // bytes written to the working file (for the write seam)
};

Export& state() {
    static Export e;
    return e;
}

bool ownMode(int mode) {
    int m = mode & 0xFF;
    return m == 1 || m == 2;
}

bool libraryMode(int mode) {
    int m = mode & 0xFF;
    return m == 16 || m == 32;
}

// Leaves s alone, so failed and the row counts keep their values, and the destination file is not
// touched.
void dropWorkingFile(Export& e) {
    if (!e.temp.empty()) CgFileOperations().remove(e.temp.c_str());
    e.temp.clear();
    e.destination.clear();
    e.active = false;
}

// Writes through the test seam: fails once the limit of bytes is passed.
bool put(Export& e, FILE* f, const void* data, size_t n) {
    long long limit = CgFileWriteFailLimit();
    // written counts each byte sent, rewritten headers and trailers too, so it can exceed the file
    // size. With a limit of 100 and 90 written, 10 more bytes pass and 11 fail.
    if (limit >= 0 && e.written + (long long)n > limit) return false;
    if (n && std::fwrite(data, 1, n, f) != n) return false;
    e.written += (long long)n;
    return true;
}

bool seekTo(FILE* f, long long at) { return std::fseek(f, long(at), SEEK_SET) == 0; }

long long fileSize(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    return std::ftell(f);
}

// The header and coder state read back from the working file, checked.
bool readBack(FILE* f, PageImageHeader* h, CoderStateTrailer* t, int type) {
    long long size = fileSize(f);
    if (size < (long long)sizeof *h || !seekTo(f, 0) || std::fread(h, sizeof *h, 1, f) != 1) return false;
    if (h->magic != PAGE_IMAGE_MAGIC) return false;
    // Two numbers are accepted for each kind: the full one and the one 190 below it.
    // ExportStillImageFile writes types 11 and 12 when the bit depth is not 32.
    if (h->fileType != type && h->fileType != type - 190) return false;
    if (h->trailerOffset < sizeof *h || (long long)h->trailerOffset > size) return false;
    if (!t) return true;
    if ((long long)h->trailerOffset + (long long)sizeof *t > size) return false;
    if (!seekTo(f, h->trailerOffset) || std::fread(t, sizeof *t, 1, f) != 1) return false;
    int last = int(t->last);
    return t->top <= CODER_START_TOP && last >= -1 && last <= 13;
}

// Codes rows of an image: count rows from first, stepping by step, passing the
// coded bytes to sink in blocks of more than CODER_FLUSH_BYTES. The rows are
// coded straight into a buffer with room for one more row past the block.
bool codeRows(ColorCacheCoder& c, const ExportImage& img, int x, int width, int first, int count, int step,
              const std::function<bool(const uint8_t*, size_t)>& sink) {
    // Before each row the buffer holds at most CODER_FLUSH_BYTES, because anything above that has
    // been passed on, so one more row at its largest still fits.
    const size_t room = size_t(CODER_FLUSH_BYTES) + 1 + CoderRowBytesBound(width);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[room]);
    uint8_t* const start = buffer.get();
    uint8_t* end = start;
    for (int k = 0; k < count; ++k) {
        // With step -1 the rows go upwards: first 485 and count 486 run from row 485 to row 0. The
        // caller must have checked these rows with insideImage.
        int r = first + k * step;
        const auto* row = reinterpret_cast<const uint32_t*>(img.pixels + size_t(r) * size_t(img.strideBytes)) + x;
        end = c.codeRowInto(row, width, end);
        if (size_t(end - start) > size_t(CODER_FLUSH_BYTES)) {
            if (!sink(start, size_t(end - start))) return false;
            end = start;
        }
    }
    return end == start || sink(start, size_t(end - start));
}

bool insideImage(const ExportImage* img, int x, int y, int w, int h) {
    return img && img->pixels && x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= img->width &&
           y + h <= img->height && img->strideBytes >= img->width * 4;
}

}  // namespace

PageImageWriterState& ExportWriterState() { return state().s; }

bool ExportWorkingWrite(FILE* f, const void* data, size_t n) { return put(state(), f, data, n); }

int ExportWriteRunLengthRows(LAYOUT_REC*, const ExportImage* image, int firstRow, int rowCount, int direction,
                             std::vector<uint8_t>& out) {
    PageImageWriterState& s = state().s;
    const PageImageHeader& h = s.header;
    if (rowCount < 0) rowCount = h.height;
    // Negative arguments mean the header's own values, starting at the bottom row when going up.
    // With yOrigin 0 and height 486 an upward pass has firstRow 485 and lowest 485 - 486 + 1 = 0,
    // the row the range check needs.
    if (firstRow < 0) firstRow = direction < 0 ? h.yOrigin + rowCount - 1 : h.yOrigin;
    const int step = direction < 0 ? -1 : 1;
    const int lowest = step < 0 ? firstRow - rowCount + 1 : firstRow;
    if (h.width > CODER_MAX_WIDTH || !insideImage(image, h.xOrigin, lowest, h.width, rowCount)) return 0;
    codeRows(s.coder, *image, h.xOrigin, h.width, firstRow, rowCount, step, [&](const uint8_t* d, size_t n) {
        out.insert(out.end(), d, d + n);
        return true;
    });
    s.rows += rowCount;
    return 1;
}

void ExportWriteCrawlBandTables(LAYOUT_REC* page, PageImageHeader* h, std::vector<uint8_t>& tables,
                                const int32_t rect[4]) {
    const int n = state().s.bands;
    // Two tables of one 16-bit word per band: the first gets the last column, the second stays 0.
    // Three bands on a page 720 wide give 12 bytes: 719 three times, then three zeros.
    tables.assign(size_t(n) * 4, 0);
    const uint16_t w = uint16_t(page->pXPIXELS - 1);
    for (int i = 0; i < n; ++i) std::memcpy(&tables[size_t(i) * 2], &w, 2);
    h->bandCount = int16_t(n);
    h->bandHeight = int16_t(rect[3] - rect[1] + 1);
    h->bandTop = int16_t(rect[1]);
    h->bandMark = 0x3333;
    h->reserved24 = 0;
    h->direction = uint8_t((page->pFLAGS & (1u << 13)) ? 2 : 1);
}

int ExportStillImageFile(LAYOUT_REC* page, const char* path, int bitDepth, int mode) {
    if (libraryMode(mode)) return ExportLibraryStart(page, path, mode);
    if (!ownMode(mode)) return 1;
    Export& e = state();
    // A new start gives up an export that was not finished, and its working file is deleted.
    dropWorkingFile(e);
    const bool crawl = (mode & 0xFF) == 2;
    e.rx = PathIsRecorderClip(path);
    if (!page || !path || page->pXPIXELS < 1 || (!e.rx && page->pXPIXELS > CODER_MAX_WIDTH)) return 0;
    PageImageWriterState& s = e.s;
    std::memset(&s.header, 0, sizeof s.header);
    s.header.magic = PAGE_IMAGE_MAGIC;
    s.header.fileType = uint16_t(bitDepth == 32 ? (crawl ? PAGE_IMAGE_CRAWL : PAGE_IMAGE_ROLL) : (crawl ? 12 : 11));
    s.header.width = int16_t(page->pXPIXELS);
    s.header.height = page->pYLINES;
    s.header.trailerOffset = sizeof(PageImageHeader);
    s.header.direction = uint8_t((page->pFLAGS & (1u << 13)) ? 2 : 1);
    s.coder.reset();
    s.rows = 0;
    s.bands = 0;
    s.failed = false;

    void* h = CgFileOperations().createTemp(path, e.temp);
    if (!h) {
        e.temp.clear();
        return 0;
    }
    // createTemp has made the file, so it is closed and reopened with r+b, the mode that keeps the
    // contents and needs an existing file.
    CgFileOperations().close(h);
    e.written = 0;
    FILE* f = std::fopen(e.temp.c_str(), "r+b");
    CoderStateTrailer t{};
    // The first band takes its coder state from this trailer, not from the reset above, because
    // ExportRollImageRows reads it back from the file.
    t.top = CODER_START_TOP;
    t.last = 0;
    bool ok = f && (e.rx ? ExportRxHeader(f, page, !crawl) == 1
                         : put(e, f, &s.header, sizeof s.header) && put(e, f, &t, sizeof t));
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        dropWorkingFile(e);
        return 0;
    }
    e.destination = path;
    e.active = true;
    return 1;
}

int ExportRollImageRows(LAYOUT_REC* page, const ExportImage* band, const char* path, int mode, int direction,
                        const int32_t rect[4]) {
    if (!ownMode(mode)) return 1;
    Export& e = state();
    PageImageWriterState& s = e.s;
    // The path must have the same text as at the start. Once failed is set each later band ends
    // here, and the working file stays until the finish or a new start removes it.
    if (!page || !e.active || s.failed || !path || e.destination != path) return -1;
    auto fail = [&](FILE* f) {
        if (f) std::fclose(f);
        s.failed = true;
        return -1;
    };
    FILE* f = std::fopen(e.temp.c_str(), "r+b");
    if (!f) return fail(nullptr);
    const bool crawl = (mode & 0xFF) == 2;
    if (e.rx) {
        if (ExportRxAppendBand(f, page, band, !crawl, rect) != 1) return fail(f);
        if (std::fclose(f) != 0) return fail(nullptr);
        s.bands += 1;
        return 0;
    }
    PageImageHeader h;
    CoderStateTrailer t;
    if (!readBack(f, &h, &t, crawl ? PAGE_IMAGE_CRAWL : PAGE_IMAGE_ROLL)) return fail(f);
    // The coder goes on from the state stored behind the last band, so the rows of successive
    // bands form one stream.
    std::memcpy(s.coder.cache, t.cache, sizeof t.cache);
    s.coder.top = int(t.top);
    s.coder.last = int(t.last);

    // The rows to code, inside the band image.
    int first, count, step = 1;
    if (!crawl) {
        count = h.height;
        step = direction < 0 ? -1 : 1;
        first = step < 0 ? h.yOrigin + count - 1 : h.yOrigin;
        if (!insideImage(band, h.xOrigin, h.yOrigin, h.width, count)) return fail(f);
    } else {
        if (!rect || !band) return fail(f);
        // A crawl codes just the rows of rect that lie on both band and page. For rows -5 to 600
        // with 486 lines in each, top is 0, bottom 485 and count 486; count is 0 when nothing is
        // left.
        int top = rect[1] < 0 ? 0 : rect[1];
        int bottom = rect[3];
        if (bottom > band->height - 1) bottom = band->height - 1;
        if (bottom > int(page->pYLINES) - 1) bottom = int(page->pYLINES) - 1;
        first = top;
        count = bottom >= top ? bottom - top + 1 : 0;
        if (!insideImage(band, h.xOrigin, first, h.width, count)) return fail(f);
    }
    if (s.rows + count > 0xFFFF) return fail(f);  // the header's row count is 16 bits

    // The new rows are written over the old trailer, then a new trailer follows them and the
    // header at the start is rewritten with its offset.
    if (!seekTo(f, h.trailerOffset)) return fail(f);
    long long end = h.trailerOffset;
    bool ok = codeRows(s.coder, *band, h.xOrigin, h.width, first, count, step, [&](const uint8_t* d, size_t n) {
        end += (long long)n;
        return put(e, f, d, n);
    });
    // Offsets pass through long in seekTo, which can be 32 bits wide, so the stream must end by
    // 0x7FFFFFFF.
    if (!ok || end > 0x7FFFFFFFLL) return fail(f);
    std::memcpy(t.cache, s.coder.cache, sizeof t.cache);
    t.top = uint32_t(s.coder.top);
    t.last = uint32_t(s.coder.last);
    h.trailerOffset = uint32_t(end);
    if (!put(e, f, &t, sizeof t) || !seekTo(f, 0) || !put(e, f, &h, sizeof h)) return fail(f);
    if (std::fclose(f) != 0) return fail(nullptr);
    s.header = h;
    s.rows += count;
    s.bands += 1;
    return 0;
}

int ExportRollImageDriver(LAYOUT_REC* page, const ExportImage* backdrop, const char* path, int mode,
                          const int32_t rect[4]) {
    if (!ownMode(mode)) return 1;
    return ExportRollImageRows(page, backdrop, path, mode, 1, rect);
}

int ExportFinishRollImage(LAYOUT_REC* page, const char* path, int mode, const int32_t rect[4]) {
    if (libraryMode(mode)) return ExportLibraryFinish();
    if (!ownMode(mode)) return 1;
    Export& e = state();
    PageImageWriterState& s = e.s;
    const bool crawl = (mode & 0xFF) == 2;
    FILE* f = nullptr;
    if (page && e.active && path && e.destination == path) f = std::fopen(e.temp.c_str(), "r+b");
    if (e.rx) {
        // The tables go with the finish, written or not.
        const bool done = ExportRxFinish(f, !crawl) == 1 && !s.failed;
        if (f && std::fclose(f) != 0) s.failed = true;
        if (!done || s.failed || CgFileOperations().replace(e.temp.c_str(), e.destination.c_str()) != 0) {
            dropWorkingFile(e);
            return 0;
        }
        e.temp.clear();
        e.destination.clear();
        e.active = false;
        return 1;
    }
    if (!f || s.failed) {
        if (f) std::fclose(f);
        dropWorkingFile(e);
        return 0;
    }
    PageImageHeader h;
    bool ok = readBack(f, &h, nullptr, crawl ? PAGE_IMAGE_CRAWL : PAGE_IMAGE_ROLL);
    if (ok && crawl) {
        // With no rect the inclusive band height comes out as -1 - 0 + 1 = 0.
        static const int32_t kNone[4] = {0, 0, -1, -1};
        std::vector<uint8_t> tables;
        ExportWriteCrawlBandTables(page, &h, tables, rect ? rect : kNone);
        // The tables take the place of the coder state, which is of no use once the last band is
        // coded; a roll keeps its trailer there.
        ok = seekTo(f, h.trailerOffset) && put(e, f, tables.data(), tables.size());
    }
    if (ok) {
        // The height becomes the total of coded rows: three bands of 486 give 1458. The row limit
        // in ExportRollImageRows keeps it within 16 bits.
        h.height = uint16_t(s.rows);
        ok = seekTo(f, 0) && put(e, f, &h, sizeof h);
    }
    if (f && std::fclose(f) != 0) ok = false;
    if (ok) ok = CgFileOperations().replace(e.temp.c_str(), e.destination.c_str()) == 0;
    if (!ok) {
        dropWorkingFile(e);
        return 0;
    }
    s.header = h;
    // The working file has become the destination, so its name is forgotten and a later drop has
    // nothing to remove.
    e.temp.clear();
    e.destination.clear();
    e.active = false;
    return 1;
}

int ExportWriteLogoImage(LAYOUT_REC* page, const ExportImage* image, const char* path, int x, int y, int width,
                         int height) {
    Export& e = state();
    // A logo uses the same coder and header state as a roll, so an open export is dropped first.
    dropWorkingFile(e);
    PageImageWriterState& s = e.s;
    if (!page || !path || !image) return 0;
    std::vector<uint8_t> file;
    if (!PageImageCodeStill(*image, x, y, width, height, file, &s.header, &s.coder)) return 0;
    s.rows = height;
    s.bands = 0;
    s.failed = false;
    return CgWriteFileReplacing(path, file.data(), file.size()) == CG_WRITE_DONE ? 1 : 0;
}
