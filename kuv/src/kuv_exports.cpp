// Creation exports of the scalar values and memory blocks. Each answers a new
// object with a count of 1 for the caller, or null when it cannot be had.
#include "KUV_Scalars.h"
#include <climits>
#include <new>

extern "C" KUV_Int* CreateKUVInt(int value) { return new (std::nothrow) KUV_Int_Impl(value); }

extern "C" KUV_Double* CreateKUVDouble(double value) { return new (std::nothrow) KUV_Double_Impl(value); }

extern "C" KUV_Boolean* CreateKUVBoolean(bool value) { return new (std::nothrow) KUV_Boolean_Impl(value); }

extern "C" KUV_String* CreateKUVString(const char* text) { return new (std::nothrow) KUV_String_Impl(text); }

extern "C" KUV_MemBlock* CreateKUVMemBlock(unsigned size, const void* data) {
    if (size > unsigned(INT_MAX)) return nullptr;   // sizes are signed 32-bit counts
    return new (std::nothrow) KUV_MemBlock_Impl(int(size), data);
}

KUV_guid* CreateKUVGuid(GUID value) { return new (std::nothrow) KUV_guid_Impl(value); }

KUV_guid* CreateKUVGuid() {
    GUID zero{};
    return new (std::nothrow) KUV_guid_Impl(zero);
}
