// The operator's Import/Export menu exporting a component's database format: the
// component's records replace the chosen file only when its step succeeded.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bridge_fixture.h"
#include "datakeep.h"
#include "../core/test_descriptor.h"
#include "tundra32_dialogs.h"

namespace views_test {
namespace {

// Runs the export command twice over an existing file, with the component's step first failing and
// then succeeding, and checks that the old bytes survive the failure and that four records replace
// them after the success.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST_F(BridgeViews, ExportingADatabaseFormatFromTheMenuReplacesTheFileOnlyWhenTheComponentSucceeds) {
    const ExchangeFormatDescriptor document = TestDescriptor(0x2FE00010, EXCHANGE_MEDIUM_DATABASE, 0x20000001,
                                                             0x20000001, 2, reinterpret_cast<uintptr_t>("Document"));
    fx.formats(&document, 1);
    auto setRecords = fx.fn<ProbeSetRecordsFn>("ProbeSetRecords");
    ASSERT_EQ(initFx(), 1);
    void* slots[3];
    FX_Query(slots);
    td_test::TempDir dir;
    const std::string chosen = dir.file("document.db");
    // The file is written anew in each round, so both start with a document that could be lost.
    for (intptr_t answer : {0, 1}) {
        {
            std::ofstream(chosen, std::ios::binary | std::ios::trunc) << "an earlier document";
        }
        setRecords(4, answer);
        TundraScriptImageDialog(chosen.c_str());
        // Imports are numbered first and exports follow, so with one descriptor its export has the
        // second id.
        EXPECT_EQ(FX_Dlg(frame, WM_COMMAND, BRIDGE_CMD_EXCHANGE_FIRST + 1, 0), 0);  // export of descriptor 0
        if (answer) {
            const int h = DkOpenDual(nullptr, chosen.c_str());
            EXPECT_EQ(DkRecordCount(h), 4);
            DkClose(h);
        } else {
            EXPECT_EQ(slurp(chosen), "an earlier document") << "byte for byte";
        }
        // In neither round may a working file with this suffix stay beside the chosen one.
        EXPECT_EQ(GetFileAttributesA((chosen + ".~tsb").c_str()), INVALID_FILE_ATTRIBUTES) << answer;
    }
    Close_FX_Dll();
}

}  // namespace
}  // namespace views_test
