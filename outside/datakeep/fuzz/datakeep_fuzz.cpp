// Fuzz target: the input is a datakeep file. Open, walk every record of the first
// tables, read each, check the file, write one record and close (which cuts a torn
// tail and may compact): none of it may crash, leak or read out of bounds, and a
// file that passed the check must still pass after the write and close.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dk_files.h"
#include "dk_store.h"
#include "memory_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dk::FileSystem& fs = dk::systemFiles();  // the files in memory
    dk_fuzz::Clear();
    dk_fuzz::PutFile("f", data, size);
    std::unique_ptr<dk::Store> s;
    if (dk::Store::open(fs, "f", dk::kKeyDual, &s) != 0) return 0;
    for (int table = 0; table < 4; ++table) {
        dk::Cursor c;
        int guard = 0;
        while (const dk::Entry* e = s->next(table, c)) {
            dk::Entry found = *e;
            dk::Store::advance(c, found);
            if (void* b = s->readBlock(found)) std::free(b);
            uint8_t small[16];
            s->read(found, small, sizeof small);
            if (++guard > 100000) __builtin_trap();  // the walk must end
        }
    }
    bool good = s->check();
    const char rec[] = "fuzz";
    s->put(0, 7, "seven", rec, sizeof rec);
    s->close();
    s.reset();
    if (dk::Store::open(fs, "f", dk::kKeyDual, &s) != 0) __builtin_trap();  // our own close left it readable
    const dk::Entry* e = s->findNumber(0, 7);
    if (!e) __builtin_trap();
    char back[sizeof rec];
    dk::Entry found = *e;
    if (!s->read(found, back, sizeof back) || std::memcmp(back, rec, sizeof rec) != 0) __builtin_trap();
    if (good && !s->check()) __builtin_trap();
    s->close();
    return 0;
}
