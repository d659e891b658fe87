// The host table handed to the component bridge: the probe component, loaded as
// the effects component, delivers and reads a DVE line's data through the bridge's
// container requests, and hands its request record back to be freed.
#include <windows.h>
#include <stdlib.h>
#include "bridge_families.h"
#include "host_table_fixture.h"
#include "probe.h"
#include "probe_testing.h"
#include "td_testsupport.h"

TEST(BridgeTable, ProbeDeliversAndReadsADveLineThroughTheBridge)
{
    td_test::TempDir folder;
    ASSERT_TRUE(CopyFileA(probe_testing::binFile("componentprobe.dll").c_str(),
                          folder.file("brightfjordfx.dll").c_str(), FALSE));
    SetEnvironmentVariableA("TD_WORK_DIR", folder.path().string().c_str());
    // The probe copy is the host module: the bridge finds the component beside it.
    HMODULE probe = LoadLibraryA(folder.file("brightfjordfx.dll").c_str());
    ASSERT_NE(probe, nullptr);
    auto sendHost = reinterpret_cast<ProbeSendHostFn>(reinterpret_cast<void*>(GetProcAddress(probe, "ProbeSendHost")));
    ASSERT_NE(sendHost, nullptr);
    HWND frame = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    {
        TableJob j(1);
        CJobAction* dve = j.DveTarget();
        BridgeHostTable t;
        HostCallbackTableGet(frame, probe, 0, nullptr, &t);
        ASSERT_EQ(Init_FX_DllEx(frame, probe, t.jobCommand, t.jobRequestVa, t.putActionData, t.queryActionData,
                                t.getActionData, t.release, t.jobRequest, t.flags),
                  1);
        BridgeEnsureLoaded(BRIDGE_FAMILY_FX);
        ComponentInstance* fx = BridgeFamilyInstance(BRIDGE_FAMILY_FX);

        // 2240: the component delivers DVE data (code 13) for the line.
        JobDataRequest* req = static_cast<JobDataRequest*>(calloc(1, sizeof(JobDataRequest)));
        std::vector<uint8_t> data(108, 0);
        const uint32_t stamp = 77;
        memcpy(&data[28], &stamp, 4);
        memcpy(&data[44], "Probe wipe", 10);
        req->index = 13;
        req->data = data.data();
        req->size = uint32_t(data.size());
        EXPECT_EQ(sendHost(fx, CN_JOB_COMMAND, 0, req), 1);
        EXPECT_STREQ(dve->FindCell(6)->Text(), "Probe wipe");

        // 2238 asks the size, 2241 reads the block into the component's buffer.
        req->data = nullptr;
        req->size = 0;
        const intptr_t size = sendHost(fx, CN_JOB_SIZE_REQUEST, 0, req);
        ASSERT_EQ(size, 108);
        std::vector<uint8_t> read(size_t(size), 0xEE);
        req->data = read.data();
        req->size = uint32_t(size);
        EXPECT_EQ(sendHost(fx, CN_JOB_READ, 0, req), 1);
        EXPECT_STREQ(reinterpret_cast<const char*>(&read[44]), "Probe wipe");

        // 2239: the bridge keeps a query's answer in the record's size.
        req->index = uint32_t(-2);
        EXPECT_EQ(sendHost(fx, CN_JOB_QUERY, 0, req), 0);
        EXPECT_EQ(req->size, uint32_t(kHostTableVersion));
        // 2242 hands the record back: the host frees it (the heap checker sees it once).
        EXPECT_EQ(sendHost(fx, CN_JOB_RELEASE, 0, req), 1);
        Close_FX_Dll();
        EXPECT_EQ(BridgeUseCount(), 0);
    }
    DestroyWindow(frame);
    FreeLibrary(probe);
    SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
}
