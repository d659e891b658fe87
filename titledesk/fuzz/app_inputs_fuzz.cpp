// Fuzz target of the program's small readers of outside text and bytes: values of
// the settings file, the command line, the boot counter file's text, the shell's
// open command of the file type, and packed DIBs of job image records. The bytes
// are read as each of them.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/core/command_line.h"
#include "app/core/settings_values.h"
#include "app/core/shell_keys.h"
#include "views/dib_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // a profile value ends at its first zero
    const char* t = text.c_str();
    (void)ProfileInteger(t, -7);
    (void)LeadingNumber(t);
    (void)SwitchIsOn(t);
    uint32_t colours[kColourListSize];
    std::memset(colours, 0x5A, sizeof colours);
    ParseColourList(t, colours);
    uint32_t background[kColourListSize] = {};
    (void)ConvertOldColourLists(colours, background);
    (void)ColourListText(colours);
    (void)OutputFormatIndex(t);
    (void)TriggerTypeIndex(t);
    (void)AspectText(AspectFromText(t));
    int32_t drives[kDriveCount];
    if (ParseDiskPerformance(t, drives) > kDriveCount) __builtin_trap();
    (void)FrameRateFromScanMode(t);

    for (int host : {0, 6}) (void)ScanCommandLine(t, host);
    (void)CommandLineJobName(t);
    (void)CanHandOverArgument(t);
    const int32_t boot = BootCountFromFile(reinterpret_cast<const char*>(data), size);
    if (boot < 1) __builtin_trap();
    (void)BootCountText(boot);
    if (ProgramPathFromOpenCommand(t).size() > text.size()) __builtin_trap();

    DibLayout layout;
    if (MeasureDib(data, size, &layout)) {
        if (layout.dibSize > size || layout.headerSize + uint64_t(layout.tableBytes) + layout.pixelBytes != layout.dibSize)
            __builtin_trap();
        (void)DibColorTableSizeOf(data);
    }
    return 0;
}
