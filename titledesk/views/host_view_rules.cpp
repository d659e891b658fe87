/*
 * Answers small questions for the host view and its frame from the arguments alone. Most results
 * are chosen by host type, mode or command number, with a default for values not listed.
 * Accelerator merging and the page rewrite are the two that change the caller's data, and both
 * check their input before writing.
 */
#include "views/host_view_rules.h"

#include <string.h>

bool MergeAcceleratorEntries(const AcceleratorEntry* frame, int frameCount, const AcceleratorEntry* component,
                             int componentCount, std::vector<AcceleratorEntry>* merged)
{
    if (!frame || !component || !merged || frameCount < 0 || componentCount < 0)
        return false;
    if (frameCount == 0 && componentCount == 0)
        return false;
    // The assign replaces the old contents, so merged must not be the storage behind either input.
    merged->assign(component, component + componentCount);
    for (int i = 0; i < frameCount; ++i) {
        bool clash = false;
        for (int j = 0; j < componentCount && !clash; ++j)
            clash = component[j].key == frame[i].key && component[j].flags == frame[i].flags;
        if (!clash)
            merged->push_back(frame[i]);
    }
    return true;
}

uint32_t EngineFeatureMask(int hostType)
{
    uint32_t base;
    switch (hostType) {
    case 5:
    case 8: base = 0x424401A3u; break;
    case 6:
    case 19: base = 0x424001A3u; break;
    case 22: base = 0x40400001u; break;
    default: base = 0x00400001u; break;
    }
    // The added bits level some hosts: types 6, 19 and 22 all end at 0x4F4001A3, types 5 and 8 at
    // 0x4F4401A3 and the default at 0x0F4001A3.
    return base | 0x0F000000u | 0x024001A3u;
}

uint32_t BridgeFlags(int hostType)
{
    // The base 0x00400001 with the context bits added and 0x00400000 taken away.
    uint32_t flags = (0x00400001u | 0x0F000000u) & ~0x00400000u;
    if (hostType == 5 || hostType == 8)
        flags |= 0x40000000u;
    return flags;
}

bool SaveAsFileRenamesOnlineFolder(int hostType)
{
    switch (hostType) {
    case 0: case 2: case 3: case 4: case 7: case 13: case 16: case 17: case 20: return true;
    // Type 21 and negative types are refused, while types from 22 up are accepted without being
    // listed.
    default: return hostType > 21;
    }
}

uint32_t ButtonPropertyWord(uint32_t base, uint32_t flags1, uint32_t flags2, uint32_t flags3)
{
    // The upper half comes from base alone: base 0x20000 with a flag word of 0x10001 gives
    // 0x20001.
    return base | (flags1 & 0xFFFFu) | (flags2 & 0xFFFFu) | (flags3 & 0xFFFFu);
}

bool RewritePageEventType(uint8_t* page, size_t size, int type)
{
    // The type is the later of the two fields, so 12 bytes cover both.
    if (!page || size < kPageTypeOffset + 2)
        return false;
    const uint16_t t = uint16_t(type);
    memcpy(page + kPageTypeOffset, &t, 2);
    uint16_t hook;
    memcpy(&hook, page + kPageHookWordOffset, 2);
    // The counter goes up even when the type written equals the old one.
    hook = uint16_t(hook + 1);
    memcpy(page + kPageHookWordOffset, &hook, 2);
    return true;
}

bool FrameTitleAccepted(const char* text) { return text && text[0] && text[0] != ' '; }

uint32_t HelpContextForMode(int mode)
{
    switch (mode) {
    case 0:
    case 1: return 128;
    case 2: return 132;
    case 6: return 135;
    default: return 0;
    }
}

const char* const kExportTypeNames[kExportTypeCount] = {"KSF", "TGA", "BMP", "PCT", "QCG"};

// The result is a count of leading names, so "QCG" must stay last in kExportTypeNames for 4 to
// leave it out.
int ExportTypeChoices(int runningCommand) { return runningCommand == kExportSelectedStoreImages ? 4 : 5; }

int DirectoryChooserResult(int toolkitAnswer, const char* path)
{
    if (toolkitAnswer <= 0)
        return 0;
    return path && path[0] ? 1 : 0;
}
