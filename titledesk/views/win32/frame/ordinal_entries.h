// Tables of library entries resolved by ordinal on first use: the library found
// loaded or loaded then, each entry taken by its ordinal (null where the library
// or the entry is missing), and the table filled once however many threads make
// the first call together; a thread that comes while another fills it waits.
#pragma once
#include <windows.h>

#include <mutex>

// The library by name: the loaded one, else loaded now; null when it cannot be.
inline HMODULE OrdinalLibrary(const char* name)
{
    HMODULE module = ::GetModuleHandleA(name);
    return module ? module : ::LoadLibraryA(name);
}

// Sets slot to the entry of that ordinal of module, or to null.
template <class Fn>
void ResolveOrdinal(HMODULE module, int ordinal, Fn* slot)
{
    *slot = module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, MAKEINTRESOURCEA(ordinal))))
                   : nullptr;
}

// A table filled by fill on the first get(). The table stays writable, so that
// a test can put its own entries in.
template <class Table>
class OrdinalTable {
public:
    explicit OrdinalTable(void (*fill)(Table& table)) : m_fill(fill) {}
    Table& get()
    {
        std::call_once(m_once, [this] { m_fill(m_table); });
        return m_table;
    }

private:
    void (*m_fill)(Table&);
    std::once_flag m_once;
    Table m_table{};
};
