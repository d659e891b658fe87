#include "views/win32/frame/component_entries.h"

#include "views/win32/frame/ordinal_entries.h"

namespace {

void FillComponentEntries(ComponentEntries& entries)
{
    HMODULE bridge = OrdinalLibrary("tesselbridge.dll");
    ResolveOrdinal(bridge, 12, &entries.fxInit);
    ResolveOrdinal(bridge, 13, &entries.fxExit);
    ResolveOrdinal(bridge, 15, &entries.fxQuery);
    ResolveOrdinal(bridge, 23, &entries.embInit);
    ResolveOrdinal(bridge, 24, &entries.embExit);
    ResolveOrdinal(bridge, 25, &entries.embDlg);
    ResolveOrdinal(bridge, 26, &entries.embQuery);
    HMODULE engine = OrdinalLibrary("pagecore.dll");
    ResolveOrdinal(engine, 13, &entries.cgGetAccelerators);
    ResolveOrdinal(engine, 20, &entries.frameGrabCreate);
    ResolveOrdinal(engine, 21, &entries.frameGrabDialogProc);
    ResolveOrdinal(engine, 22, &entries.frameGrabClose);
    ResolveOrdinal(engine, 23, &entries.frameGrabPanelProc);
}

}  // namespace

ComponentEntries& ComponentEntryTable()
{
    static OrdinalTable<ComponentEntries> table(FillComponentEntries);
    return table.get();
}
