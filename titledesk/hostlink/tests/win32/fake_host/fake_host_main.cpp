// A fake editing host in a process of its own: hands the titler (the window on the
// command line) two titles through its block, a background argument that is an
// address of this process, asks for the titles back, and checks the program's block
// while it is told. Exit code: 0 when everything the host saw was as expected, else
// the number of the first check that failed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

UINT g_message;
int g_failed = 0;
int g_saves = 0;
int g_entries = 0;
uint32_t g_hostValue = 0;

void check(bool ok, int number) {
    if (!ok && !g_failed) g_failed = number;
}

void put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}
uint32_t word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == g_message && wp == 0x10) {  // QCG_SAVE: the program's block exists now
        ++g_saves;
        HANDLE m = OpenFileMappingA(FILE_MAP_READ, FALSE, "EDITOR_NOTIFY");
        const uint8_t* v = m ? static_cast<const uint8_t*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0)) : nullptr;
        check(v != nullptr, 20);
        if (v) {
            check(word(v) == 0xF7F5AECBu, 21);
            g_entries = int(word(v + 4));
            check(uint32_t(lp) == uint32_t(g_entries), 22);
            const uint32_t first = word(v + 92);
            check(first == 92u + 12u * uint32_t(g_entries), 23);
            g_hostValue = word(v + first + 4);
            UnmapViewOfFile(v);
        }
        if (m) CloseHandle(m);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 99;
    HWND titler = reinterpret_cast<HWND>(std::strtoull(argv[1], nullptr, 16));
    g_message = RegisterWindowMessageA("EDITOR_NOTIFY");
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FakeEditingHost";
    RegisterClassA(&wc);
    HWND self = CreateWindowA("FakeEditingHost", "fake host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

    // The host's block: two titles (the second with a record running past the end)
    // and a 2 x 2 background for the first.
    std::vector<uint8_t> block(628 + 24, 0);
    put(block, 0, 0xF0F0AECBu);
    put(block, 4, 2);
    put(block, 16, 2);
    put(block, 20, 2);
    const uint32_t rec = uint32_t(block.size());
    std::vector<uint8_t> r(32, 0);
    put(r, 0, 32);
    put(r, 4, 0x4A4B);        // the host's value for the title
    put(r, 12, 261378);       // a page record
    put(r, 24, 6);            // text
    block.insert(block.end(), r.begin(), r.end());
    block.resize(block.size() + 261378, 0x21);
    block.insert(block.end(), {'h', 'o', 's', 't', '!', 0});
    const uint32_t bg = uint32_t(block.size());
    for (int i = 0; i < 4; ++i) block.insert(block.end(), {uint8_t(i), 0, 0, 0xFF});
    put(block, 628, rec);
    put(block, 632, bg);
    put(block, 636, 16);
    put(block, 640, uint32_t(block.size()) - 8);  // a header across the end
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(block.size()),
                                        "EDITOR_NOTIFY");
    if (!mapping) return 98;
    if (auto* v = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0))) {
        std::memcpy(v, block.data(), block.size());
        UnmapViewOfFile(v);
    }

    DWORD_PTR result = 0;
    auto send = [&](WPARAM code, LPARAM arg) {
        result = 0;
        return SendMessageTimeoutA(titler, g_message, code, arg, SMTO_NORMAL, 20000, &result) != 0;
    };
    check(send(0x2, LPARAM(self)), 1);                         // HNX_HANDLE
    check(send(0x4, 2), 2);                                    // HNX_LOAD_QCG: two titles
    check(send(0x2000000, LPARAM(0x10000)), 3);                // EDITOR_LOADBACKGRND: an address of ours
    check(send(0x4C000000, 0) && result == (2u << 16 | 2u), 4);  // EDITOR_READ_CHANGE_RES
    CloseHandle(mapping);  // the program makes its own block for the titles it gives back
    check(send(0x800000, 0), 5);                               // EDITOR_SAVE_QCG
    check(g_saves == 1, 6);
    check(g_hostValue == 0x4A4B, 7);                           // the title's value came back
    DestroyWindow(self);
    return g_failed;
}
