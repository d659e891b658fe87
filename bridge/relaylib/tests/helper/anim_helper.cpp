// Helper process for the link's tests: renders one animation title through
// relaylib.dll (which loads the effects component) and ends without
// QCGLinkDone. Exit code 0 when the component was attached.
#include <windows.h>

#include <string>
#include <vector>

#include "encoder.h"

using namespace relay_test;

typedef int(__stdcall* QCGGetRenderedDataFn)(uint32_t, const uint8_t*, const uint8_t*, uint32_t*, int, int, int, double,
                                             double, const void*);

int main() {
    HMODULE link = LoadLibraryA("relaylib.dll");
    if (!link) return 2;
    auto qcg = reinterpret_cast<QCGGetRenderedDataFn>(reinterpret_cast<void*>(GetProcAddress(link, MAKEINTRESOURCEA(10))));
    if (!qcg) return 3;
    PageFields pf;
    pf.width = 64;
    pf.height = 48;
    pf.type = 4;
    auto pg = page(pf);
    const char blocks[] = "AAAAAAAA\x08\0\0\0BBBBBB\x06\0\0\0";
    pg.insert(pg.end(), blocks, blocks + sizeof blocks - 1);
    auto rec = record(pg, {}, "", rendered(200, Image(8, 0), 4, 2, 1), 6);
    std::vector<uint32_t> pixels(720 * 486);
    qcg(0, rec.data() + 32, rec.data() + 32 + pg.size(), pixels.data(), 720, 486, 0, 0, 0, rec.data());
    // The effects component must now be loaded (attached by the render).
    return GetModuleHandleA("brightfjordfx.dll") ? 0 : 4;
}
