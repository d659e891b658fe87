/*
 * Answers questions about a host type from one constant table plus a few explicit exceptions.
 * HostTypeFromOemType first translates the OemType setting into a host type; the other functions
 * take that host type. The flag queries go through FindHostType and treat a type without an entry
 * as false, so callers need no check of their own. The table and the OemType map must be extended
 * together when a host type is added.
 */
#include "app/core/host_types.h"

#include <cstddef>

namespace {

// Searched by the first field, not indexed by position: the numbers have gaps, so type 8 stands at
// position 7.
const HostTypeInfo kHostTypes[] = {
    {0, "stand-alone", false, true, true, "Velmora-CG Apexa", nullptr, false},
    {1, "Halden", true, false, false, "Velmora-CG (Halden)", nullptr, false},
    {2, "Halvard", false, true, true, "Velmora-CG (Halvard)", nullptr, false},
    {3, "Tolvan", false, true, true, "Velmora-CG (Tolvan)", nullptr, false},
    {4, "none", false, true, false, nullptr, nullptr, false},
    {5, "Marlo", true, false, false, "Velmora-CG (Marlo)", nullptr, false},
    {6, "Norvane", true, false, false, "Velmora-CG (Norvane)", nullptr, false},
    {8, "KTR", true, false, false, "Velmora-CG (KTR)", nullptr, false},
    {9, "Tandel", true, false, false, "Velmora-CG (Tandel)", "_Kestrel", false},
    {10, "Corvina", true, false, false, "Velmora-CG (Corvina)", "_Corvina", false},
    {11, "Ravelle", true, false, false, "Velmora-CG (Ravelle)", "_Ravelle", false},
    {12, "Tandel 4.0", true, false, false, "Velmora-CG (Tandel 4.0)", "_Kestrel_RT", false},
    {14, "Tandem Pictura", true, false, false, "Velmora-CG (Tandem Pictura)", "_Tandem_Pictura", false},
    {15, "QUIL RT", true, false, false, "Velmora-CG (QUIL RT)", "_QUIL_RT", false},
    {16, "BXR", true, false, false, "Velmora-CG (BXR)", "_BXR", true},
    {18, "WQT Pullwell", true, false, false, "Velmora-CG (WQT Pullwell)", "_Pullwell", false},
    {19, "Endmark", true, false, false, "Velmora-CG (Endmark)", "_Endmark", false},
    {20, "Mavrik", false, true, true, "Velmora-CG (Mavrik)", nullptr, false},
    {21, "QNT", true, false, false, "Velmora-CG (QNT)", "_QNT", true},
    {22, "Veltraxa", false, true, false, "Velmora-CG (Veltraxa)", nullptr, false},
};

}  // namespace

// The pointer refers to the static table: it stays valid for the program's life and is not to be
// freed.
const HostTypeInfo* FindHostType(int hostType) {
    for (const HostTypeInfo& h : kHostTypes)
        if (h.hostType == hostType) return &h;
    return nullptr;
}

bool IsPluginHostType(int hostType) {
    const HostTypeInfo* h = FindHostType(hostType);
    return h && h->plugin;
}

bool SwitchesProcessorOff(int hostType) {
    const HostTypeInfo* h = FindHostType(hostType);
    return h && h->switchOff;
}

// Writes *hostType on success alone, so a caller's previous host type survives a value that
// selects nothing.
bool HostTypeFromOemType(int oemType, int* hostType) {
    // Index: OemType + 2; -1 marks a value that selects nothing.
    static const int kMap[] = {0, 0, 0, 2, 3, 4, 1, 6, 8, 9, 10, 11, -1, 12, 14, -1, -1,
                               15, 16, 15, 18, 19, 20, 21, 5, 22};
    // Ties the map's length to the range check below: -2 reads index 0 and 23 reads index 25.
    // OemType 22, for example, reads index 24 and gives host type 5.
    static_assert(sizeof kMap / sizeof kMap[0] == 26, "OemType -2 to 23");
    if (oemType < -2 || oemType > 23) return false;
    int t = kMap[oemType + 2];
    if (t < 0) return false;
    *hostType = t;
    return true;
}

int StillRenderMode(int hostType) {
    return hostType == 5 || hostType == 8 || hostType == 11 || hostType == 14 ? 1 : 2;
}

// Type 16 is a plug-in in the table, so it has to be excluded by number here.
bool ReadsPaletteDisplay(int hostType) { return hostType != 16 && IsPluginHostType(hostType); }

bool PatternWaitsForBackground(int hostType) {
    return hostType != 16 && hostType != 18 && hostType != 21 && IsPluginHostType(hostType);
}

const char* HelpFileName(int hostType) { return hostType == 1 ? "HALDENHELP.HLP" : "QCGAPP.HLP"; }
