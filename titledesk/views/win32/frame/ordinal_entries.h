// Tables of library entries resolved by ordinal on first use: the library found
// loaded or loaded then, each entry taken by its ordinal (null where the library
// or the entry is missing), and the table filled once however many threads make
// the first call together; a thread that comes while another fills it waits.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <mutex>

// The library by name: the loaded one, else loaded now; null when it cannot be.
inline HMODULE OrdinalLibrary(const char* name)
{
    HMODULE module = ::GetModuleHandleA(name);
    return module ? module : ::LoadLibraryA(name);
}

// One slot of a table and the ordinal of its entry.
struct OrdinalSlot {
    template <class Fn>
    OrdinalSlot(int ordinal, Fn* slot)
        : ordinal(ordinal), slot(slot), set([](void* s, FARPROC entry) {
              *static_cast<Fn*>(s) = reinterpret_cast<Fn>(reinterpret_cast<void*>(entry));
          })
    {
    }
    int ordinal;
    void* slot;
    void (*set)(void* slot, FARPROC entry);
};

// Sets each slot to the library's entry of its ordinal; to null where the
// library or the entry is missing.
inline void ResolveOrdinals(const char* library, std::initializer_list<OrdinalSlot> slots)
{
    HMODULE module = OrdinalLibrary(library);
    for (const OrdinalSlot& s : slots)
        s.set(s.slot, module ? ::GetProcAddress(module, MAKEINTRESOURCEA(s.ordinal)) : nullptr);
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
