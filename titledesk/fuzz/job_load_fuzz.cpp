// Fuzz target: a job file in memory filled from the input (records of events 1-3,
// the name directory and named records), read as a job, its named images looked up
// and the job saved again. Line, cell, directory and name-list decoding run under
// the sanitizers.
#include <stddef.h>
#include <stdint.h>
#include <string>
#include "fake_job_host.h"

namespace {
int32_t KeyFor(uint8_t selector, uint8_t extra)
{
    static const int32_t offsets[] = {0, 100, 101, 110, 111, 112, 120, 130, 201, 202, 203, 204,
                                      205, 206, 207, 208, 209, 210, 211, 212};
    switch (selector % 8) {
    case 0: return 99999;
    case 1: return 100000 + extra % 4;
    case 2: return (1 + extra % 3) * 1000000 + 10 + (extra / 3) % 3;  // event blocks
    case 3: return (1 + extra % 3) * 1000000;                           // event image
    default: {
        int32_t event = 1 + extra % 3, line = 1 + (extra / 3) % 6;
        return event * 1000000 + line * 1000 + offsets[(selector / 8) % 20];
    }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeJobHost h;
    size_t at = 0;
    while (at + 4 <= size) {
        uint8_t selector = data[at], extra = data[at + 1];
        size_t n = data[at + 2] | (size_t(data[at + 3] & 0x03) << 8);
        at += 4;
        if (n > size - at)
            n = size - at;
        h.records[KeyFor(selector, extra)].assign(data + at, data + at + n);
        at += n;
    }
    h.BeginLoad();
    CJobEvent* e1 = new CJobEvent(1, 0);
    CJobEvent* e2 = new CJobEvent(2, 9);
    CJobEvent* e3 = new CJobEvent(3, 10);
    h.EndLoad();
    e1->m_next = e2;
    e2->m_next = e3;
    h.head = e1;
    for (const char* name : {"a", "Paint<1,0>", ""}) {
        char buffer[64];
        int32_t capacity = sizeof buffer;
        ReadNamedImage(name, buffer, &capacity);
        if (JobBlock b = ReadNamedImage(name, nullptr, nullptr))
            h.BlockFree(b);
        int32_t key;
        e1->m_firstLine->KeyForName(name, &key);
    }
    for (CJobEvent* e = e1; e; e = e->m_next) {
        e->CountLines();
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            a->GetNameList();
    }
    h.backupOpen = true;
    h.BeginSave(true);
    for (CJobEvent* e = e1; e; e = e->m_next)
        e->Save();
    h.EndSave();
    delete e3;
    delete e2;
    delete e1;
    return 0;
}
