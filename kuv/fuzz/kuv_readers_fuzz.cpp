// Fuzz target for both value readers: the input is read as the binary form
// (over a FILE in memory) and as the text form (over a string stream); every
// refusal must be one of the library's exceptions, never a crash or a leak.
#include "KUV.h"
#include "JString.h"
#include <cstdio>
#include <vector>
#include <cstring>
#include <string>

namespace {
template <class S>
void drain(S* in) {
    for (int i = 0; i < 64; ++i) {
        try {
            DeleteKUV(in->readKuv());
        } catch (KUVException* e) {
            DeleteKUVException(e);
            return;
        } catch (JException&) {
            return;
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0) {
        FILE* f = fmemopen(bytes.data(), size, "rb");
        if (f) {
            try {
                KUVBinaryInputStream* in = CreateKUVBinaryInputStream(f);
                drain(in);
                DeleteKUVInputStream(in);
            } catch (KUVException* e) {
                DeleteKUVException(e);
            }
            fclose(f);
        }
        try {
            KUVStringInputStream* in = CreateKUVStringInputStream(bytes.c_str(), int(size));
            drain(in);
            DeleteKUVInputStream(in);
        } catch (KUVException* e) {
            DeleteKUVException(e);
        }
    }
    return 0;
}
