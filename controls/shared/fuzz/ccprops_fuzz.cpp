// Fuzz target of the property-string reader in both dialects, the copy list and the
// font text decoder: any input must read without a fault or a leak.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ccprops.h"

static bool anyLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (cc::Dialect d : {cc::Dialect::Button, cc::Dialect::Positioner}) {
        cc::PairReader r(text.c_str(), d, anyLead);
        cc::Pair p;
        while (r.Next(p)) {
            if (p.str && (p.code & 0xF) == 0xB) (void)cc::DecodeFontText(p.str);
            std::free(p.str);
        }
    }
    (void)cc::ReadCopyList(text.c_str());
    char out[64];
    cc::FormatPair(out, 0x171, text.c_str(), sizeof out);
    return 0;
}
