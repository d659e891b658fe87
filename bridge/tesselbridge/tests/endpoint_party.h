// A component of the endpoint tests: it gives and takes every medium the
// endpoints serve, with the capability words a test sets, and keeps what it got.
#pragma once
#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <functional>

#include "bridge_host.h"
#include "koval32.h"
#include "stolid.h"
#include "wrenmix.h"

namespace endpoint_test {

// Pixels that tell where they came from: x in the low 12 bits, y above.
inline uint32_t PatternPixel(int x, int y) { return 0xFF000000u | (uint32_t(y) << 12) | uint32_t(x); }

// A 32-bit image file of width x height (its format by the extension), written
// through the image library; true when written.
inline bool WriteImageFile(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = pixel(x, y);
    // The row span pairs the bytes in one row with the number of rows, so a 7 x 5 picture gives 28
    // and 5.
    int32_t span[2] = {w * 4, h};
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    s.pixels = kvPinPointer(px.data());
    s.rowSpan = kvPinPointer(span);
    s.width = uint16_t(w);
    s.height = uint16_t(h);
    s.bitsPerPixel = 32;
    s.pixelFormat = KV_PIXELS;
    ImageTargetRecord t{};
    t.form = KV_FORM_TAG;
    t.bitsPerPixel = 32;
    // The record was zeroed and the copy stops one byte short of the field, so the path stays
    // terminated even when it is too long and gets cut.
    std::strncpy(t.path, path.c_str(), sizeof t.path - 1);
    bool ok = kvConvert(&s, &t) == KV_OK;
    // The pins are dropped only after the conversion, which reaches the pixels and the span
    // through them, and before the two locals behind them go away.
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);
    return ok;
}

// The pixels of a 32-bit image file read through the image library, row by row,
// with its width and height; empty when it cannot be read.
inline std::vector<uint32_t> ReadImageFile(const std::string& path, int* w, int* h) {
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    std::strncpy(s.path, path.c_str(), sizeof s.path - 1);
    // With no target the first call only fills in the source record, whose width and height size
    // the buffer for the second call. On failure the caller's w and h keep their old values.
    if (kvConvert(&s, nullptr) != KV_OK) return {};
    *w = s.width;
    *h = s.height;
    std::vector<uint32_t> px(size_t(s.width) * size_t(s.height));
    int32_t span[2] = {s.width * 4, s.height};
    ImageTargetRecord t{};
    t.form = KV_FORM_TAG;
    t.pixelFormat = KV_PIXELS;
    t.width = s.width;
    t.rows = s.height;
    t.bitsPerPixel = 32;
    t.rowAddress = kvPinPointer(px.data());
    t.rowSpan = kvPinPointer(span);
    const bool ok = kvConvert(&s, &t) == KV_OK;
    kvUnpinPointer(t.rowAddress);
    kvUnpinPointer(t.rowSpan);
    // A failed second conversion gives an empty vector rather than a zeroed picture, though w and
    // h are already set by then.
    return ok ? px : std::vector<uint32_t>();
}

// The state behind PartyNotify: a test sets what the party gives and how it answers, runs an
// exchange, then reads what was recorded here.
struct Party {
    ComponentInstance inst{};
    std::vector<uint32_t> steps;  // the step flags of every 2036
    std::vector<char> give = {'h', 'e', 'l', 'l', 'o'};
    std::string ownFile;          // a file the party's streams and names read
    // Zero leaves the size in the record as it is.
    uint32_t sizeAfterPrepare = 0;  // a size the party states at its create
    intptr_t transferAnswer = 1;    // its answer after a transfer it carried out
    // What it received.
    std::vector<char> got;
    std::vector<std::string> tree;
    std::string gotName;
    intptr_t gotHandle = 0;
    int32_t gotWidth = 0, gotHeight = 0;
    uint32_t gotPixel = 0;  // at (3, 2)
    // Media the party made itself and has not released yet. Membership also tells PartyNotify who
    // made a medium, and an empty set after an exchange shows that the party let go of all it
    // made.
    std::set<void*> live;

    // Clears the record of the last exchange and the two overrides. The instance, the bytes to
    // give, ownFile and the live set are kept, so a medium still held stays visible after a reset.
    void reset() {
        steps.clear();
        got.clear();
        tree.clear();
        gotName.clear();
        gotHandle = 0;
        gotWidth = gotHeight = 0;
        gotPixel = 0;
        sizeAfterPrepare = 0;
        transferAnswer = 1;
    }
};

// PartyNotify ignores the instances it is handed and finds its state here, so there is one party
// per process and its exchanges cannot overlap.
inline Party g_party;

// Builds the tree /top, /inner/, /inner/deeper/ and /inner/deeper/leaf, which the storage test
// spells out again; the two must change together.
inline void WriteTree(IStorage* s) {
    IStorage* inner = nullptr;
    IStream* st = nullptr;
    s->CreateStream(L"top", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &st);
    if (st) {
        st->Write("top bytes", 9, nullptr);
        st->Release();
    }
    s->CreateStorage(L"inner", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &inner);
    if (inner) {
        IStorage* deeper = nullptr;
        inner->CreateStorage(L"deeper", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &deeper);
        if (deeper) {
            deeper->CreateStream(L"leaf", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &st);
            if (st) {
                st->Write("leaf", 4, nullptr);
                st->Release();
            }
            // Commits run from the innermost storage outwards, because a transacted parent saves
            // only what its children have already committed to it.
            deeper->Commit(STGC_DEFAULT);
            deeper->Release();
        }
        inner->Commit(STGC_DEFAULT);
        inner->Release();
    }
    s->Commit(STGC_DEFAULT);
}

// Every element's path ("/inner/deeper/leaf"), storages ending in '/'.
inline void ReadTree(IStorage* s, const std::string& prefix, std::vector<std::string>& out) {
    IEnumSTATSTG* e = nullptr;
    if (FAILED(s->EnumElements(0, nullptr, 0, &e)) || !e) return;
    STATSTG st;
    while (e->Next(1, &st, nullptr) == S_OK) {
        char name[64] = {};
        WideCharToMultiByte(CP_ACP, 0, st.pwcsName, -1, name, sizeof name, nullptr, nullptr);
        // The enumerator allocates each name and leaves freeing it to the caller, so it is freed
        // as soon as the local copy is made.
        CoTaskMemFree(st.pwcsName);
        std::string path = prefix + "/" + name;
        if (st.type == STGTY_STORAGE) {
            // A storage is listed before its children. The recursion gets the path without the
            // closing slash, since each level puts its own in front: "/inner" becomes
            // "/inner/deeper".
            out.push_back(path + "/");
            IStorage* inner = nullptr;
            std::wstring w(name, name + std::strlen(name));
            // Compound files open a nested storage in exclusive mode only, so the share flag is
            // needed even for reading.
            if (SUCCEEDED(s->OpenStorage(w.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &inner)) &&
                inner) {
                ReadTree(inner, path, out);
                inner->Release();
            }
        } else {
            out.push_back(path);
        }
    }
    e->Release();
}

// The sorted tree of a compound file (empty when it does not open).
inline std::vector<std::string> FileTree(const std::string& path) {
    std::vector<std::string> out;
    IStorage* s = nullptr;
    const std::wstring wide(path.begin(), path.end());
    if (FAILED(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &s)) || !s) return out;
    ReadTree(s, "", out);
    s->Release();
    // Enumeration follows no promised order, so the paths are sorted to compare equal from run to
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

// The party's side of an exchange. One call may carry several steps, handled in the order create,
// transfer, release; the record is copied in, changed locally and written back at the end.
inline intptr_t PartyNotify(ComponentInstance*, ComponentInstance*, uint32_t code, uint32_t flags, void* data) {
    if (code != CN_EXCHANGE || !data) return 1;
    Party& p = g_party;
    p.steps.push_back(flags);
    ComponentExchangeRecord r;
    ExchangeRecordRead(data, &r);
    const bool receiver = flags & EXCHANGE_STEP_RECEIVER;
    intptr_t answer = 1;
    const uint32_t medium = r.format.medium;
    // A medium already in the record was made by the other side and is used as it is.
    if ((flags & EXCHANGE_STEP_CREATE) && !r.data) {
        // The overriding size also goes back to the caller with the record, so the other side sees
        // the size the party claimed.
        if (p.sizeAfterPrepare) r.size = p.sizeAfterPrepare;
        void* made = nullptr;
        switch (medium) {
        case EXCHANGE_MEDIUM_MEMORY: made = r.size ? std::calloc(1, r.size) : nullptr; break;
        case EXCHANGE_MEDIUM_STREAM: made = bfOpenFile(p.ownFile.c_str(), BF_MODE_READ); break;
        case EXCHANGE_MEDIUM_FILE_NAME:
            made = std::calloc(1, MAX_PATH);
            if (made) std::strcpy(static_cast<char*>(made), p.ownFile.c_str());
            break;
        case EXCHANGE_MEDIUM_IMAGE:
            // An image size packs the width in the low 16 bits and the height in the next 16: 12
            // << 16 | 9 means 9 wide and 12 high.
            made = WrenImageCreate(int32_t(r.size & 0xFFFF), int32_t((r.size >> 16) & 0xFFFF), 1);
            break;
        default: break;
        }
        if (made) p.live.insert(made);
        r.data = made;
        // Storages and databases fall to the default case, so a party asked to create one answers
        // 0.
        answer = made != nullptr;
    }
    // When create and transfer come in one call, a failed create skips the transfer and its 0
    // stands.
    if ((flags & EXCHANGE_STEP_TRANSFER) && answer) {
        if (!r.data) {
            answer = 0;
        } else if (receiver) {
            switch (medium) {
            case EXCHANGE_MEDIUM_MEMORY: p.got.assign(static_cast<char*>(r.data), static_cast<char*>(r.data) + r.size); break;
            case EXCHANGE_MEDIUM_STREAM: {
                char b[1000];
                int32_t n;
                while ((n = bfRead(static_cast<StolidStream*>(r.data), b, sizeof b)) > 0) p.got.insert(p.got.end(), b, b + n);
                break;
            }
            case EXCHANGE_MEDIUM_STORAGE: ReadTree(static_cast<IStorage*>(r.data), "", p.tree); break;
            case EXCHANGE_MEDIUM_FILE_NAME: p.gotName = static_cast<const char*>(r.data); break;
            case EXCHANGE_MEDIUM_DATABASE: p.gotHandle = reinterpret_cast<intptr_t>(r.data); break;
            case EXCHANGE_MEDIUM_IMAGE: {
                WrenLockInfo li{};
                if (WrenImageLock(&li, static_cast<WrenImage*>(r.data), nullptr)) {
                    p.gotWidth = li.width;
                    p.gotHeight = li.height;
                    // Pixel (3, 2) lies two strides down and 3 * 4 = 12 bytes in. A smaller image
                    // has no such pixel and leaves gotPixel at 0.
                    if (li.width > 3 && li.height > 2)
                        std::memcpy(&p.gotPixel, li.base + 2 * li.stride + 12, 4);
                    WrenImageUnlock(&li);
                }
                break;
            }
            default: break;
            }
        } else if (!p.live.count(r.data) || medium == EXCHANGE_MEDIUM_MEMORY || medium == EXCHANGE_MEDIUM_IMAGE) {
            // As giver the party fills media made by the other side. A stream or file name of its
            // own already leads to ownFile and needs no writing, while its own memory and images
            // start blank and do.
            switch (medium) {
            case EXCHANGE_MEDIUM_MEMORY:
                // The smaller of the two lengths bounds the copy, so a block shorter than the gift
                // takes only its beginning.
                std::memcpy(r.data, p.give.data(), std::min<size_t>(r.size, p.give.size()));
                break;
            case EXCHANGE_MEDIUM_STREAM:
                bfWrite(static_cast<StolidStream*>(r.data), p.give.data(), int32_t(p.give.size()));
                break;
            case EXCHANGE_MEDIUM_STORAGE: WriteTree(static_cast<IStorage*>(r.data)); break;
            // Nothing is written to a database; the handle is recorded in this direction too, so a
            // test can check it after an export.
            case EXCHANGE_MEDIUM_DATABASE: p.gotHandle = reinterpret_cast<intptr_t>(r.data); break;
            case EXCHANGE_MEDIUM_IMAGE: {
                WrenLockInfo li{};
                if (WrenImageLock(&li, static_cast<WrenImage*>(r.data), nullptr)) {
                    for (int y = 0; y < li.height; ++y)
                        for (int x = 0; x < li.width; ++x)
                            reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride)[x] = PatternPixel(x, y);
                    WrenImageUnlock(&li);
                }
                break;
            }
            default: break;
            }
        }
        // The override replaces only a success; a transfer without a medium still answers 0.
        if (answer) answer = p.transferAnswer;
    }
    if ((flags & EXCHANGE_STEP_RELEASE) && r.data) {
        // Erasing succeeds only for a medium the party made, which is then freed by the
        // counterpart of the call that made it.
        if (p.live.erase(r.data)) {
            switch (medium) {
            case EXCHANGE_MEDIUM_STREAM: bfDestroy(static_cast<StolidStream*>(r.data)); break;
            case EXCHANGE_MEDIUM_IMAGE: WrenImageFree(static_cast<WrenImage*>(r.data)); break;
            default: std::free(r.data); break;
            }
        } else if (medium == EXCHANGE_MEDIUM_IMAGE) {
            // An image is freed here even when the other side made it; other media from that side
            // are left alone.
            WrenImageFree(static_cast<WrenImage*>(r.data));
        }
        // The cleared pointer goes back with the record, so the tests can check that no released
        // medium is still named there.
        r.data = nullptr;
    }
    ExchangeRecordWrite(data, &r);
    return answer;
}

}  // namespace endpoint_test
