/*
 * Fills one program-wide table of function pointers from two libraries by ordinal and hands every
 * caller the same table.
 */
#include "views/win32/frame/component_entries.h"

#include "views/win32/frame/ordinal_entries.h"

namespace {

void FillComponentEntries(ComponentEntries& e)
{
    // Each ordinal must keep its own slot: a swapped pair such as 12 and 23 would still compile.
    ResolveOrdinals("tesselbridge.dll", {{12, &e.fxInit}, {13, &e.fxExit}, {15, &e.fxQuery}, {23, &e.embInit},
                                         {24, &e.embExit}, {25, &e.embDlg}, {26, &e.embQuery}});
    ResolveOrdinals("pagecore.dll", {{13, &e.cgGetAccelerators}, {20, &e.frameGrabCreate},
                                     {21, &e.frameGrabDialogProc}, {22, &e.frameGrabClose},
                                     {23, &e.frameGrabPanelProc}});
}

}  // namespace

ComponentEntries& ComponentEntryTable()
{
    static OrdinalTable<ComponentEntries> table(FillComponentEntries);
    return table.get();
}
