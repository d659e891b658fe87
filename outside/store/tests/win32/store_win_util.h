// Windows fixtures of the store's tests: images in global blocks and adds from them.
#pragma once
#include <windows.h>

#include <cstring>

#include "hostkit.h"
#include "store.h"
#include "../store_test_util.h"

namespace store_test {

// A packed DIB (a BMP without its file header) in a movable global block.
inline HGLOBAL DibBlock(int w, int h, uint32_t colour) {
    auto bmp = Bmp(w, h, colour);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bmp.size() - 14);
    std::memcpy(GlobalLock(g), bmp.data() + 14, bmp.size() - 14);
    GlobalUnlock(g);
    return g;
}

// 19010 with a global block holding a packed DIB.
inline bool AddBlock(const char* name, int w, int h, uint32_t colour = 0xFF0000) {
    HGLOBAL g = DibBlock(w, h, colour);
    StoreRecord req = Request("Title", name);
    req.flags = 0xF00F;
    req.addBlock = hkHandleRegister(g, 0, nullptr);
    intptr_t r = StoreOnCommand(STORE_CMD_ADD, reinterpret_cast<intptr_t>(&req));
    hkHandleRelease(req.addBlock);
    GlobalFree(g);
    return r != 0;
}

}  // namespace store_test
