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

namespace {

// The probe copied into a fresh work folder as the host module, the bridge's effects
// family started with the program's host table over a job of one event.
class ProbeAsEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopyFileA(probe_testing::binFile("componentprobe.dll").c_str(),
                              folder.file("brightfjordfx.dll").c_str(), FALSE));
        SetEnvironmentVariableA("TD_WORK_DIR", folder.path().string().c_str());
        // The probe copy is the host module: the bridge finds the component beside it.
        probe = LoadLibraryA(folder.file("brightfjordfx.dll").c_str());
        ASSERT_NE(probe, nullptr);
        sendHost = reinterpret_cast<ProbeSendHostFn>(reinterpret_cast<void*>(GetProcAddress(probe, "ProbeSendHost")));
        ASSERT_NE(sendHost, nullptr);
        frame = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                nullptr);
        job = new TableJob(1);
        BridgeHostTable t;
        HostCallbackTableGet(frame, probe, 0, nullptr, &t);
        ASSERT_EQ(Init_FX_DllEx(frame, probe, t.jobCommand, t.jobRequestVa, t.putActionData, t.queryActionData,
                                t.getActionData, t.release, t.jobRequest, t.flags),
                  1);
        started = true;
        BridgeEnsureLoaded(BRIDGE_FAMILY_FX);
        fx = BridgeFamilyInstance(BRIDGE_FAMILY_FX);
        ASSERT_NE(fx, nullptr);
    }
    void TearDown() override
    {
        if (started) {
            Close_FX_Dll();
            EXPECT_EQ(BridgeUseCount(), 0);
        }
        delete job;
        if (frame)
            DestroyWindow(frame);
        if (probe)
            FreeLibrary(probe);
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    }
    td_test::TempDir folder;
    HMODULE probe = nullptr;
    ProbeSendHostFn sendHost = nullptr;
    HWND frame = nullptr;
    TableJob* job = nullptr;
    bool started = false;
    ComponentInstance* fx = nullptr;
};

class BridgeTable : public ProbeAsEffects {};

}  // namespace

TEST_F(BridgeTable, ProbeDeliversAndReadsADveLineThroughTheBridge)
{
    {
        TableJob& j = *job;
        CJobAction* dve = j.DveTarget();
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

        // 2239: the bridge keeps a numeric answer in the record's size (and the
        // data pointer).
        req->index = uint32_t(-2);
        EXPECT_EQ(sendHost(fx, CN_JOB_QUERY, 0, req), 0);
        EXPECT_EQ(req->size, uint32_t(kHostTableVersion));
        EXPECT_EQ(req->data, reinterpret_cast<void*>(intptr_t(kHostTableVersion)));
        // 2242 hands the record back: the host frees it (the heap checker sees it once).
        EXPECT_EQ(sendHost(fx, CN_JOB_RELEASE, 0, req), 1);
    }
}

namespace {

constexpr uintptr_t k4GiB = uintptr_t(1) << 32;

// Reserves every free region of the address space below 4 GiB, so that what is
// allocated from now on lands above it; released again at the end.
class LowMemoryReserved {
public:
    LowMemoryReserved()
    {
        MEMORY_BASIC_INFORMATION mi;
        uintptr_t at = 0x10000;
        while (at < k4GiB && VirtualQuery(reinterpret_cast<void*>(at), &mi, sizeof mi) == sizeof mi) {
            const uintptr_t next = reinterpret_cast<uintptr_t>(mi.BaseAddress) + mi.RegionSize;
            if (mi.State == MEM_FREE) {
                const uintptr_t start = (at + 0xFFFF) & ~uintptr_t(0xFFFF);
                const uintptr_t end = next < k4GiB ? next : k4GiB;
                if (end > start)
                    if (void* p = VirtualAlloc(reinterpret_cast<void*>(start), end - start, MEM_RESERVE, PAGE_NOACCESS))
                        regions_.push_back(p);
            }
            at = next;
        }
    }
    ~LowMemoryReserved()
    {
        for (void* p : regions_)
            VirtualFree(p, 0, MEM_RELEASE);
    }

private:
    std::vector<void*> regions_;
};

class BridgeJobQuery : public ProbeAsEffects {};

}  // namespace

// Query 10 answers the address of the take line's on-line file name, query 4 a
// parked pointer: above 4 GiB both reach the component whole through the
// request's data pointer, and the 32-bit size field holds no cut copy.
TEST_F(BridgeJobQuery, AddressAnswerSurvivesAbove4GiB)
{
    LowMemoryReserved low;
    job->h.onlineName = "C:\\online\\take 1.pgi";
    JobDataRequest* req = static_cast<JobDataRequest*>(calloc(1, sizeof(JobDataRequest)));
    ASSERT_NE(req, nullptr);
    req->index = 10;
    req->size = 0xEEEEEEEE;
    EXPECT_EQ(sendHost(fx, CN_JOB_QUERY, 0, req), 0);
    const uintptr_t name = reinterpret_cast<uintptr_t>(req->data);
    ASSERT_GE(name, k4GiB) << "the name buffer lies above 4 GiB";
    EXPECT_EQ(name, uintptr_t(FxQueryActionData(10)));
    EXPECT_STREQ(static_cast<const char*>(req->data), "C:\\online\\take 1.pgi");
    EXPECT_EQ(req->size, 0u);

    // A pointer parked by the component (command 4), allocated above 4 GiB.
    char* parked = static_cast<char*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(parked, nullptr);
    ASSERT_GE(reinterpret_cast<uintptr_t>(parked), k4GiB);
    strcpy(parked, "parked");
    req->index = 4;
    req->data = parked;
    req->size = 0;
    EXPECT_EQ(sendHost(fx, CN_JOB_COMMAND, 0, req), 0);
    req->data = nullptr;
    req->size = 0xEEEEEEEE;
    EXPECT_EQ(sendHost(fx, CN_JOB_QUERY, 0, req), 0);
    EXPECT_EQ(req->data, parked);
    EXPECT_EQ(req->size, 0u);
    // Collected: asked again, nothing (a number, in both fields).
    EXPECT_EQ(sendHost(fx, CN_JOB_QUERY, 0, req), 0);
    EXPECT_EQ(req->data, nullptr);
    EXPECT_EQ(req->size, 0u);
    VirtualFree(parked, 0, MEM_RELEASE);
    EXPECT_EQ(sendHost(fx, CN_JOB_RELEASE, 0, req), 1);
}
