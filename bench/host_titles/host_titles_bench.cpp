// Titles through the host link: 200 titles of a page record, both extra blocks, a
// 136 x 102 x 24 thumbnail and a text part, read from a host's block into heap
// copies as the loader keeps them, and packed into the program's block; each beside
// memcpy of the same bytes in the same run. Milliseconds per title.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hostlink/core/host_block.h"
#include "hostlink/core/title_records.h"

namespace {

// Signed int, so the loops over titles use int indices; the count also multiplies every per-title
// size and divides the round times, giving 200 * 12 = 2400 bytes of entries in each block.
constexpr int kTitles = 200;
constexpr int kRounds = 9;
// 136 * 102 * 3 is 41616, so with the 40 bytes in front each title carries 41656 thumbnail bytes,
// by far the largest of the parts sized here.
constexpr size_t kThumb = 40 + 136 * 102 * 3;
constexpr size_t kBlock1 = 2048, kBlock2 = 6000, kText = 400;

using Clock = std::chrono::steady_clock;
double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Stores four bytes in the machine's own byte order. Nothing checks the range, so at + 4 must not
// exceed the size of b. The memcpy makes an unaligned offset harmless.
void put(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Volatile forces the store at the end of each round, so the sums that feed it have to be
// computed.
volatile uint64_t g_sink;

}  // namespace

int main() {
    std::vector<uint8_t> page(HOST_PAGE_RECORD_BYTES, 0x11), b1(kBlock1, 0x22), b2(kBlock2, 0x33),
        thumb(kThumb, 0x44);
    // 399 characters plus the terminating zero make the 400 bytes of kText.
    std::string text(kText - 1, 't');
    // Holds bare pointers into the vectors and the string above, so none of them may be resized or
    // destroyed while src is in use.
    TitleSource src;
    src.page = page.data();
    src.pageSize = page.size();
    src.block1 = b1.data();
    src.block1Size = b1.size();
    src.block2 = b2.data();
    src.block2Size = b2.size();
    src.thumbnail = thumb.data();
    src.thumbnailSize = thumb.size();
    src.text = text.c_str();
    const uint64_t perTitle = TitleDataLength(src);
    const uint64_t outSize = HostLinkBlockSize(kTitles, perTitle * kTitles);

    // The host's block: the program's layout with the host's header and entries.
    std::vector<uint8_t> hostBlock(HOST_BLOCK_IN_ENTRIES + 12 * kTitles + (32 + perTitle) * kTitles, 0);
    put(hostBlock, 0, HOST_BLOCK_IN_MAGIC);
    put(hostBlock, 4, kTitles);
    {
        size_t at = HOST_BLOCK_IN_ENTRIES + 12 * kTitles;
        for (int i = 0; i < kTitles; ++i) {
            // Entry i lies 12 * i bytes into the table, entry 3 at 36 for example. Only its first
            // four bytes are set, to the offset of the title from the start of the block; the
            // other eight stay zero.
            put(hostBlock, HOST_BLOCK_IN_ENTRIES + 12 * i, uint32_t(at));
            TitleRecord h;
            BuildTitleRecordHeader(&h, src, 0);
            BufferSink sink(hostBlock.data(), hostBlock.size(), at);
            sink.Write(&h, sizeof h);
            WriteTitleRecordParts(src, h, sink);
            // The next title begins where this one ended, so titles lie back to back. The memcpy
            // pass below counts on that, with a stride of 32 + perTitle.
            at = sink.Position();
        }
    }
    // Counts title data only, without the headers and the entry table, whereas outSize covers the
    // whole packed block.
    const uint64_t loadBytes = perTitle * kTitles;
    std::vector<uint8_t> out(outSize), copyDst(outSize);

    double bestLoad = 1e9, bestPack = 1e9, bestCopyLoad = 1e9, bestCopyPack = 1e9;
    for (int r = 0; r < kRounds; ++r) {
        // Load: the reader's checks and split, each part copied into a heap block.
        auto t0 = Clock::now();
        HostSizes sizes;
        HostBlockView view;
        ReadHostBlock(hostBlock.data(), hostBlock.size(), 9, &sizes, &view);
        uint64_t sum = 0;
        for (uint32_t i = 0; i < view.count; ++i) {
            HostLinkBlockInEntry e;
            HostTitleParts p;
            // The parts are used only when both calls succeed; an entry that fails either one is
            // skipped and adds nothing to the sum.
            if (!HostBlockEntry(view, i, &e) || !ReadHostTitle(view, e, &p)) continue;
            const void* parts[] = {p.page, p.block1, p.block2, p.thumbnail, p.text};
            const size_t lens[] = {p.pageLength, p.block1Length, p.block2Length, p.thumbnailLength, p.textLength};
            for (int k = 0; k < 5; ++k) {
                // The extra byte keeps the request above zero even for a part of length 0.
                void* heap = std::malloc(lens[k] + 1);
                std::memcpy(heap, parts[k], lens[k]);
                sum += static_cast<uint8_t*>(heap)[0];
                std::free(heap);
            }
        }
        auto t1 = Clock::now();
        // The same bytes by memcpy, each title's parts into heap blocks alike.
        for (int i = 0; i < kTitles; ++i) {
            // One allocation and one copy per title, against five of each in the load pass, so the
            // load factor also contains the cost of the additional heap calls.
            void* heap = std::malloc(perTitle);
            std::memcpy(heap, hostBlock.data() + HOST_BLOCK_IN_ENTRIES + 12 * kTitles + (32 + perTitle) * i + 32,
                        perTitle);
            sum += static_cast<uint8_t*>(heap)[0];
            std::free(heap);
        }
        auto t2 = Clock::now();
        // Pack: 200 titles into the program's block (zero-filled as a new mapping is).
        std::memset(out.data(), 0, out.size());
        // Taken after the fill, so the time for zeroing the block, t2 to t3, appears in no figure.
        auto t3 = Clock::now();
        // A new writer each round starts again on the freshly zeroed block, and its construction
        // counts towards the pack time.
        HostLinkBlockWriter w(out.data(), out.size(), kTitles);
        for (int i = 0; i < kTitles; ++i) w.Add(src, 0);
        auto t4 = Clock::now();
        for (int i = 0; i < kTitles; ++i) {
            // Title 0 goes to offset 92 + 2400 = 2492, and each later one 32 + perTitle bytes
            // further on.
            uint8_t* d = copyDst.data() + 92 + 12 * kTitles + (32 + perTitle) * i;
            std::memcpy(d, page.data(), page.size());
            d += page.size();
            std::memcpy(d, b1.data(), b1.size());
            // Steps over four bytes after the block without writing them; the same happens after
            // the second block.
            d += b1.size() + 4;
            std::memcpy(d, b2.data(), b2.size());
            d += b2.size() + 4;
            std::memcpy(d, thumb.data(), thumb.size());
            d += thumb.size();
            std::memcpy(d, text.c_str(), text.size() + 1);
        }
        auto t5 = Clock::now();
        g_sink = sum + out[100] + copyDst[100] + w.Added();
        // Each of the four minima is kept on its own, so a load time and the memcpy time it is
        // compared with may come from different rounds.
        bestLoad = std::min(bestLoad, ms(t0, t1));
        bestCopyLoad = std::min(bestCopyLoad, ms(t1, t2));
        bestPack = std::min(bestPack, ms(t3, t4));
        bestCopyPack = std::min(bestCopyPack, ms(t4, t5));
    }
    std::printf("host_titles: %d titles of %llu bytes (page %u, blocks %zu + %zu, thumbnail %zu, text %zu), best of %d\n",
                kTitles, (unsigned long long)perTitle, unsigned(HOST_PAGE_RECORD_BYTES), kBlock1, kBlock2, kThumb,
                kText, kRounds);
    // The times cover a whole round and are divided by 200 for one title; the factor needs no
    // division, as both of its sides cover the same number of titles.
    std::printf("  load from host block: %8.4f ms/title   memcpy of the same bytes: %8.4f ms/title   factor %.2f\n",
                bestLoad / kTitles, bestCopyLoad / kTitles, bestLoad / bestCopyLoad);
    std::printf("  pack into program block: %5.4f ms/title   memcpy of the same bytes: %8.4f ms/title   factor %.2f\n",
                bestPack / kTitles, bestCopyPack / kTitles, bestPack / bestCopyPack);
    std::printf("  (%.1f MB loaded, %.1f MB packed per round; thumbnails moved as bytes, not scaled)\n",
                loadBytes / 1e6, double(outSize) / 1e6);
    return 0;
}
