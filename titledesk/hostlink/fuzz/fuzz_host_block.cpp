// Fuzz target: a host's title block read as the loader reads it: the header, every
// entry, each title's parts and the first background, over the exact bytes given.
#include <cstdint>
#include <vector>

#include "hostlink/core/host_block.h"
#include "hostlink/core/name_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int hostType = data[0] % 23;
    std::vector<uint8_t> block(data + 1, data + size);  // own block: reads past it are caught
    HostSizes sizes;
    HostBlockView v;
    if (!ReadHostBlock(block.data(), block.size(), hostType, &sizes, &v)) return 0;
    unsigned sum = 0;
    for (uint32_t i = 0; i < v.count && i < 64; ++i) {
        HostLinkBlockInEntry e;
        if (!HostBlockEntry(v, i, &e)) break;
        HostTitleParts p;
        if (ReadHostTitle(v, e, &p)) {
            if (p.page) sum += p.page[0] + p.page[p.pageLength - 1];
            if (p.block1Length) sum += p.block1[p.block1Length - 1];
            if (p.block2Length) sum += p.block2[p.block2Length - 1];
            if (p.thumbnail) sum += p.thumbnail[p.thumbnailLength - 1];
            if (p.text) sum += p.text[p.textLength - 1];
        }
        if (i == 0) {
            std::vector<uint32_t> pic;
            // Small video sizes keep the run fast; the conversion's bounds are the same.
            ReadHostBackground(v, e, hostType, 1 + sizes.videoWidth % 64, 1 + sizes.videoHeight % 64, &pic);
        }
    }
    ReceivedNames names;
    names.Assign(reinterpret_cast<const char*>(block.data()), block.size());
    for (int i = 0; names.Name(i) && i < 300; ++i) sum += names.Name(i)[0];
    return int(sum & 0);
}
