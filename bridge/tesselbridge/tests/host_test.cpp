// The host instance: start and stop, the host codes components send, and the
// null endpoint.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge_host.h"
#include "td_testsupport.h"

namespace fs = std::filesystem;

namespace {

// Drives the host instance with recording endpoints and callbacks and checks what reaches them,
// what comes back and what changes on real windows. The fixture puts loggingEndpoint into four
// endpoint entries and the job functions into the callback table before BridgeHostStart, because
// starting already sends CN_ATTACH through those entries. Tests then send codes through host(),
// which goes from caller to BridgeHostInstance by ComponentSend, and read g_calls and g_cb in the
// order of arrival. Both logs are globals shared by the tests, so SetUp empties them and a test
// clears g_calls again before a phase it wants to see alone.
struct EndpointCall {
    int endpoint;
    uint32_t code;
    uint32_t flags;
    void* data;
};
std::vector<EndpointCall> g_calls;

// The endpoint number is a template argument because the notify signature carries no index. Each
// instantiation is a function of its own that knows which endpoint it serves. The answer 55, given
// for a video request at the video endpoint, differs from the usual 1, so a test can tell that the
// host passed this answer back.
template <int N>
intptr_t loggingEndpoint(ComponentInstance*, ComponentInstance*, uint32_t code, uint32_t flags, void* data) {
    g_calls.push_back({N, code, flags, data});
    return N == BRIDGE_ENDPOINT_VIDEO && code == CN_VIDEO_REQUEST ? 55 : 1;
}

// The meaning of a, b and c depends on what: a holds the code or index, b the size or 0, and c the
// pointer the callback was given.
struct CallbackLog {
    std::string what;
    intptr_t a, b;
    void* c;
};
std::vector<CallbackLog> g_cb;

// The value is kept as a pointer so that it fits the shared field c. The results 31 here and 32 in
// jobRequest differ so that the return value shows which callback answered.
intptr_t jobCommand(int code, intptr_t value, int size) {
    g_cb.push_back({"command", code, size, reinterpret_cast<void*>(value)});
    return 31;
}
intptr_t jobRequest(int index, int size, void** place) {
    // Logs the address of the slot, not its content, so the test can check that the host passed
    // the record's own data field. The 0xABC written next must then show up in that record.
    g_cb.push_back({"request", index, size, place});
    *place = reinterpret_cast<void*>(0xABC);
    return 32;
}
// Index 7 gives 1007, which fits both the size and the data field of a request. Index 99 gives a
// value wider than 32 bits for the case where the two must differ.
intptr_t queryData(int index) {
    g_cb.push_back({"query", index, 0, nullptr});
    return index == 99 ? intptr_t(0x7ABC12345678) : 1000 + index;  // 99: an address above 4 GiB
}
void release(void* heap, void* global) { g_cb.push_back({"release", 0, 0, heap}), (void)global; }

// A component that creates a small block when asked to.
intptr_t creatingParty(ComponentInstance*, ComponentInstance*, uint32_t, uint32_t flags, void* data) {
    // Static, because the record carries this address on to later steps after the function has
    // returned.
    static char block[8];
    ComponentExchangeRecord r;
    // Works on a local copy, so a change reaches the exchange only through the ExchangeRecordWrite
    // below.
    ExchangeRecordRead(data, &r);
    if ((flags & EXCHANGE_STEP_CREATE) && !r.data) r.data = block;
    // The block is static, so releasing it means no more than clearing the pointer.
    if (flags & EXCHANGE_STEP_RELEASE) r.data = nullptr;
    ExchangeRecordWrite(data, &r);
    return 1;
}

struct HostFixture : ::testing::Test {
    td_test::TempDir work;
    HWND frame = nullptr, mid = nullptr, view = nullptr;
    ComponentInstance caller{};

    void SetUp() override {
        g_calls.clear();
        g_cb.clear();
        // The host and endpoint instances are globals as well. Without this reset, formats or
        // windows set by one test would still be there in the next.
        BridgeHostInstance = ComponentInstance{};
        for (auto& e : BridgeEndpoints) e = ComponentInstance{};
        BridgeEndpointEntries[BRIDGE_ENDPOINT_IMAGE] = loggingEndpoint<BRIDGE_ENDPOINT_IMAGE>;
        BridgeEndpointEntries[BRIDGE_ENDPOINT_FILE] = loggingEndpoint<BRIDGE_ENDPOINT_FILE>;
        BridgeEndpointEntries[BRIDGE_ENDPOINT_VIDEO] = loggingEndpoint<BRIDGE_ENDPOINT_VIDEO>;
        BridgeEndpointEntries[BRIDGE_ENDPOINT_SCRAPBOOK] = loggingEndpoint<BRIDGE_ENDPOINT_SCRAPBOOK>;
        SetEnvironmentVariableA("TD_WORK_DIR", work.path().string().c_str());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // BridgeHostStart, during which the null endpoint takes its settings path. The registry
        // path is relative on purpose; PathsByKind checks how it is resolved.
        std::ofstream(work.file("velmor.ini")) << "[Preferences]\nvelmor.reg=libs\\titles.reg\n";
        BridgeHostCallbacks cb{};
        cb.jobCommand = jobCommand;
        cb.queryActionData = queryData;
        cb.release = release;
        cb.jobRequest = jobRequest;
        BridgeSetHostCallbacks(&cb);

        // The caller's window is a grandchild of this frame, by way of mid. The title and size
        // tests send from that inner window and look for the change on the frame.
        frame = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
        mid = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 200, 100, frame, nullptr, nullptr, nullptr);
        view = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 100, 50, mid, nullptr, nullptr, nullptr);
        caller.mainWindow = view;
        std::strcpy(caller.name, "Animation");
        ASSERT_EQ(BridgeHostStart(frame, GetModuleHandleA(nullptr)), 1);
    }
    void TearDown() override {
        // Stop comes before the frame it was started with is destroyed.
        // StartAttachesEndpointsInOrderAndStopReversesIt has already stopped the host itself, so
        // stopping a second time has to be harmless. Destroying the frame takes mid and view with
        // it.
        BridgeHostStop();
        BridgeSetHostCallbacks(nullptr);
        DestroyWindow(frame);
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    }
    intptr_t host(uint32_t code, uint32_t flags = 0, void* data = nullptr) {
        return ComponentSend(&BridgeHostInstance, &caller, code, flags, data);
    }
    // The kind travels in the flags and the path comes back as a pointer in the integer result. A
    // 0 becomes "(none)", since building a std::string from a null pointer is undefined.
    std::string hostText(uint32_t kind) {
        const char* p = reinterpret_cast<const char*>(host(CN_HOST_PATH, kind));
        return p ? p : "(none)";
    }
    static std::string windowText(HWND w) {
        char t[256] = {};
        GetWindowTextA(w, t, sizeof t);
        return t;
    }
};

TEST_F(HostFixture, StartAttachesEndpointsInOrderAndStopReversesIt) {
    ASSERT_EQ(g_calls.size(), 4u);  // the null endpoint is the bridge's own
    int order[] = {BRIDGE_ENDPOINT_IMAGE, BRIDGE_ENDPOINT_FILE, BRIDGE_ENDPOINT_VIDEO, BRIDGE_ENDPOINT_SCRAPBOOK};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_calls[i].endpoint, order[i]);
        EXPECT_EQ(g_calls[i].code, static_cast<uint32_t>(CN_ATTACH));
        EXPECT_EQ(g_calls[i].data, order[i] == BRIDGE_ENDPOINT_VIDEO ? reinterpret_cast<void*>(1) : nullptr);
    }
    EXPECT_EQ(BridgeHostInstance.id, static_cast<uint32_t>(COMPONENT_HOST_ID));
    EXPECT_EQ(BridgeHostInstance.formatCount, 6u);
    EXPECT_EQ(BridgeHostInstance.formats, ExchangeHostFormats);
    EXPECT_NE(BridgeScrapbookMessage(), 0u);
    // Windows returns the same number for the same message text throughout a session, so
    // registering it again gives the value to compare with.
    EXPECT_EQ(BridgeScrapbookMessage(), RegisterWindowMessageA("SCRAPBOOK_NOTIFY"));
    // The null endpoint set its list and took the settings path.
    EXPECT_EQ(BridgeEndpoints[BRIDGE_ENDPOINT_NULL].formats, ExchangeNullFormats);
    EXPECT_EQ(BridgeEndpoints[BRIDGE_ENDPOINT_NULL].formatCount, 2u);
    // Compares the files themselves rather than the spelling, so a short and a long form of the
    // temporary path still match.
    EXPECT_TRUE(fs::equivalent(BridgeEndpointSettingsPath(&BridgeHostInstance), work.file("velmor.ini")));

    g_calls.clear();
    EXPECT_EQ(BridgeHostStop(), 1);
    ASSERT_EQ(g_calls.size(), 4u);
    int reverse[] = {BRIDGE_ENDPOINT_SCRAPBOOK, BRIDGE_ENDPOINT_VIDEO, BRIDGE_ENDPOINT_FILE, BRIDGE_ENDPOINT_IMAGE};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_calls[i].endpoint, reverse[i]);
        EXPECT_EQ(g_calls[i].code, static_cast<uint32_t>(CN_DETACH));
    }
}

TEST_F(HostFixture, PathsByKind) {
    std::string dir = work.path().string() + "\\";
    EXPECT_EQ(hostText(3), dir);
    EXPECT_EQ(hostText(0), dir + "velmor.ini");
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    // The registry database named by the settings file, made absolute against the host module's folder.
    EXPECT_EQ(fs::path(hostText(1)), fs::path(exe).parent_path() / "libs" / "titles.reg");
    EXPECT_EQ(host(CN_HOST_PATH, 2), 0);
}

TEST_F(HostFixture, WindowsModuleAndValues) {
    EXPECT_EQ(host(CN_MAIN_WINDOW), reinterpret_cast<intptr_t>(frame));
    EXPECT_EQ(host(CN_HOST_MODULE), reinterpret_cast<intptr_t>(GetModuleHandleA(nullptr)));
    // The return value only says that the code was handled; the window itself is stored in the
    // instance.
    EXPECT_EQ(host(CN_SET_DIALOG, 0, mid), 1);
    EXPECT_EQ(BridgeHostInstance.dialogWindow, mid);
    BridgeHostInstance.hostValue = 9;
    EXPECT_EQ(host(CN_HOST_VALUE), 9);
    for (uint32_t unknown : {0u, 2027u, 2036u, 2227u, 2228u, 2232u, 9999u}) EXPECT_EQ(host(unknown), 0) << unknown;
}

TEST_F(HostFixture, FrameTitleAndSize) {
    EXPECT_EQ(host(CN_FRAME_TITLE, 0, const_cast<char*>("plain")), 0);
    EXPECT_EQ(windowText(frame), "plain");
    // Flags 1 puts the caller's name and " - " in front of the text, flags 0 takes the text as it
    // is, and flags 2 leaves the title alone.
    host(CN_FRAME_TITLE, 1, const_cast<char*>("clip 3"));
    EXPECT_EQ(windowText(frame), "Animation - clip 3");
    host(CN_FRAME_TITLE, 2, const_cast<char*>("ignored"));
    EXPECT_EQ(windowText(frame), "Animation - clip 3");

    uint32_t wh[2] = {320, 240};
    EXPECT_NE(host(CN_SIZE_FRAME, 0, wh), 0);
    RECT r;
    GetWindowRect(frame, &r);
    // GetWindowRect gives the outer size. A request of 320 by 240 must come out 4 wider, at 324,
    // with the height unchanged.
    EXPECT_EQ(r.right - r.left, 324);
    EXPECT_EQ(r.bottom - r.top, 240);
    EXPECT_NE(host(CN_SIZE_FRAME), 0);  // centring the caller's window

    // Without a caller window nothing happens.
    caller.mainWindow = nullptr;
    EXPECT_EQ(host(CN_FRAME_TITLE, 0, const_cast<char*>("other")), 0);
    EXPECT_EQ(windowText(frame), "Animation - clip 3");
    EXPECT_EQ(host(CN_SIZE_FRAME, 0, wh), 0);
}

TEST_F(HostFixture, JobRequestsReachTheCallbacks) {
    // One record goes through all the codes, so their order matters: the size stays 12 up to the
    // read, and the query then overwrites both size and data with 1007.
    JobDataRequest req{};
    req.index = 7;
    req.size = 12;
    req.data = reinterpret_cast<void*>(0x5000);
    EXPECT_EQ(host(CN_JOB_COMMAND, 0, &req), 31);
    EXPECT_EQ(host(CN_JOB_SIZE_REQUEST, 0, &req), 32);
    EXPECT_EQ(req.data, reinterpret_cast<void*>(0xABC));
    EXPECT_EQ(host(CN_JOB_READ, 0, &req), 32);
    EXPECT_EQ(host(CN_JOB_QUERY, 0, &req), 0);
    EXPECT_EQ(req.size, 1007u);
    EXPECT_EQ(req.data, reinterpret_cast<void*>(1007));
    EXPECT_EQ(host(CN_JOB_RELEASE, 0, &req), 1);
    ASSERT_EQ(g_cb.size(), 5u);
    EXPECT_EQ(g_cb[0].what, "command");
    EXPECT_EQ(g_cb[0].a, 7);
    EXPECT_EQ(g_cb[0].b, 12);
    EXPECT_EQ(g_cb[0].c, reinterpret_cast<void*>(0x5000));
    EXPECT_EQ(g_cb[1].what, "request");
    EXPECT_EQ(g_cb[1].a, 7);
    EXPECT_EQ(g_cb[1].b, 0);  // a size request passes 0
    EXPECT_EQ(g_cb[1].c, &req.data);
    EXPECT_EQ(g_cb[2].b, 12);
    EXPECT_EQ(g_cb[3].what, "query");
    EXPECT_EQ(g_cb[4].what, "release");
    EXPECT_EQ(g_cb[4].c, &req);
    // An answer that does not fit into 32 bits travels whole in the data pointer
    // and leaves no cut copy in the size field.
    req.index = 99;
    // A non-zero start value, so the 0 expected below must have been written by the query.
    req.size = 5;
    EXPECT_EQ(host(CN_JOB_QUERY, 0, &req), 0);
    EXPECT_EQ(req.data, reinterpret_cast<void*>(intptr_t(0x7ABC12345678)));
    EXPECT_EQ(req.size, 0u);

    // Without a record, or with a callback missing, the codes answer 0.
    for (uint32_t code = CN_JOB_SIZE_REQUEST; code <= CN_JOB_RELEASE; ++code) EXPECT_EQ(host(code), 0) << code;
    BridgeSetHostCallbacks(nullptr);
    req.size = 5;
    for (uint32_t code = CN_JOB_SIZE_REQUEST; code <= CN_JOB_RELEASE; ++code)
        EXPECT_EQ(host(code, 0, &req), 0) << code;
    EXPECT_EQ(req.size, 5u);
}

TEST_F(HostFixture, StatusTextVideoRequestsAndExchangeRequests) {
    BridgeSetStatusWindow(mid);
    host(CN_STATUS_TEXT, 0, const_cast<char*>("status"));
    EXPECT_EQ(windowText(mid), "status");
    host(CN_STATUS_TEXT, 1, const_cast<char*>("other"));
    EXPECT_EQ(windowText(mid), "status");
    // SetUp does not reset the status window, so it is cleared here before TearDown destroys mid.
    BridgeSetStatusWindow(nullptr);

    g_calls.clear();
    uint32_t request[4] = {17, 0, 0, 0};
    EXPECT_EQ(host(CN_HOST_VIDEO, 0, request), 55);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].endpoint, BRIDGE_ENDPOINT_VIDEO);
    EXPECT_EQ(g_calls[0].code, static_cast<uint32_t>(CN_VIDEO_REQUEST));
    EXPECT_EQ(g_calls[0].data, request);

    // 2037: an image import runs an exchange with the image endpoint as giver,
    // a text export with the file endpoint as receiver.
    BridgeEndpoints[BRIDGE_ENDPOINT_IMAGE].formats = ExchangeImageFormats;
    // The logging endpoints do not set a format list when attached, so the test supplies the lists
    // an exchange needs.
    BridgeEndpoints[BRIDGE_ENDPOINT_IMAGE].formatCount = EXCHANGE_IMAGE_FORMATS;
    BridgeEndpoints[BRIDGE_ENDPOINT_FILE].formats = ExchangeFileFormats;
    BridgeEndpoints[BRIDGE_ENDPOINT_FILE].formatCount = EXCHANGE_FILE_FORMATS;
    g_calls.clear();
    ExchangeFormatDescriptor d{1, 0x2, 0, 0x20003751u, 0x20000173u, 0, nullptr, nullptr};
    EXPECT_EQ(host(CN_HOST_EXCHANGE, 1, &d), 0);  // the logging endpoint creates no image
    ASSERT_FALSE(g_calls.empty());
    for (const auto& c : g_calls) {
        EXPECT_EQ(c.endpoint, BRIDGE_ENDPOINT_IMAGE);
        EXPECT_EQ(c.flags & EXCHANGE_STEP_RECEIVER, 0u);
    }
    g_calls.clear();
    // In the export the caller is the giver and must create the block, which the import did not
    // ask of it.
    caller.notify = creatingParty;
    ExchangeFormatDescriptor t{2, 0x8, 0, 0x200051BFu, 0x200005BFu, 0, nullptr, nullptr};
    EXPECT_EQ(host(CN_HOST_EXCHANGE, 0, &t), 1);
    ASSERT_FALSE(g_calls.empty());
    for (const auto& c : g_calls) {
        EXPECT_EQ(c.endpoint, BRIDGE_ENDPOINT_FILE);
        // Comparing the masked flag with 1 works because EXCHANGE_STEP_RECEIVER is bit 0.
        EXPECT_EQ(c.flags & EXCHANGE_STEP_RECEIVER, 1u);
    }
}

TEST(NullEndpoint, AnswersOnlyAttachDetachAndViews) {
    ComponentInstance host{};
    ComponentInstance ep{};
    ep.notify = NullEndpointNotify;
    EXPECT_EQ(ComponentSend(&ep, &host, CN_ATTACH, 0, nullptr), 1);  // a host without notify: no path
    EXPECT_EQ(ep.formatCount, 2u);
    for (uint32_t code : {2026u, 2027u, 2028u}) EXPECT_EQ(ComponentSend(&ep, &host, code, 0, nullptr), 1);
    ComponentExchangeRecord rec;
    ExchangeRecordInit(&rec, nullptr);
    // These codes get 0 even with an initialised record at hand, while the view codes above get 1
    // without one.
    for (uint32_t code : {2036u, 2223u, 2029u}) EXPECT_EQ(ComponentSend(&ep, &host, code, 0, &rec), 0);
}

}  // namespace
