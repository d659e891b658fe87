// Reads a registry record back for the registry's tests: its bytes (or "<none>")
// and its description.
#pragma once
#include <string>

#include "vlmhive.h"

inline std::string StoredRecord(int kind, int number, std::string* name = nullptr) {
    char buf[260] = {};
    int32_t size = 0;
    void* b = RegGetRecord(kind, number, buf, &size);
    if (!b) return "<none>";
    std::string out(static_cast<char*>(b), size_t(size));
    RegFreeMem(b);
    if (name) *name = buf;
    return out;
}
