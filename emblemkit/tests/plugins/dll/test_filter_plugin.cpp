// A filter plug-in for the tests, built against the host's records: it works
// in tiles of rows over the planes it is told, logs the selectors and
// rectangles it gets and, by mode, calls the host's services.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "filter_plugin.h"
#include "test_filter_plugin.h"

namespace {

// Plays a filter whose behaviour a test sets: TestFilterSetup stores the configuration, the host
// drives FilterMain selector by selector, and the test reads gSeen afterwards. The start selector
// asks for the first tile through SetTile. Each ordinary continue call processes the tile in the
// host's buffers and asks for the next, until SetTile answers with empty rectangles. gNextRow
// carries the position from call to call, and its value 0 marks the first tile, on which the
// inputs are captured and the special modes call the host. Setup must come before the run, because
// it clears what was seen.
TestFilterConfig gConfig{TEST_FILTER_INVERT, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
// Cleared by TestFilterSetup and not by the start selector, so several runs after one setup add to
// the same log and answers.
TestFilterSeen gSeen;
int32_t gNextRow = 0;

std::string RectText(const PluginRect16& r) {
    char t[64];
    std::snprintf(t, sizeof t, "%d %d %d %d", r.top, r.left, r.bottom, r.right);
    return t;
}

// Asks for the rows from top on, as many as tileRows allows. With 10 rows and tiles of 4 the
// requests are 0-4, 4-8 and 8-10, and top = 10 then gives the empty rectangles that end the run.
// The filter rectangle is taken to start at (0, 0), so its bottom and right serve as height and
// width.
void SetTile(FilterParameterRecord* r, int32_t top) {
    const int32_t height = r->filterRect.bottom, width = r->filterRect.right;
    const int32_t rows = gConfig.tileRows > 0 ? gConfig.tileRows : height;
    if (top >= height) {
        r->inRect = r->outRect = r->maskRect = PluginRect16{0, 0, 0, 0};
        return;
    }
    const int16_t bottom = int16_t(top + rows < height ? top + rows : height);
    r->inRect = r->outRect = PluginRect16{int16_t(top), 0, bottom, int16_t(width)};
    r->maskRect = gConfig.wantMask ? r->inRect : PluginRect16{0, 0, 0, 0};
    // Input and output ask for the same planes and dummies, because Process uses one byte offset
    // for both buffers.
    r->inLoPlane = r->outLoPlane = gConfig.loPlane;
    r->inHiPlane = r->outHiPlane = gConfig.hiPlane;
    r->inPreDummyPlanes = r->outPreDummyPlanes = gConfig.preDummy;
    r->inPostDummyPlanes = r->outPostDummyPlanes = gConfig.postDummy;
    r->dummyPlaneValue = gConfig.dummyValue;
    r->inputPadding = gConfig.inputPadding;
    r->maskPadding = gConfig.maskPadding;
}

void Process(FilterParameterRecord* r) {
    if (!r->inData || !r->outData) return;
    const int32_t rows = r->inRect.bottom - r->inRect.top, width = r->inRect.right - r->inRect.left;
    const int32_t planes = r->inHiPlane - r->inLoPlane + 1, pre = r->inPreDummyPlanes;
    // The pixel size comes from the input side and serves both buffers, while each buffer steps by
    // its own row bytes. With 1 dummy before, 2 planes and 1 dummy after, a pixel takes 4 bytes,
    // and plane 1 of pixel 2 is at 8 + 1 + 1 = 10.
    const int32_t pixelBytes = pre + planes + r->inPostDummyPlanes;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* in = static_cast<uint8_t*>(r->inData) + intptr_t(y) * r->inRowBytes;
        uint8_t* out = static_cast<uint8_t*>(r->outData) + intptr_t(y) * r->outRowBytes;
        if (gConfig.mode == TEST_FILTER_IDENTITY) {
            // The copy includes the dummy planes but not bytes past the last pixel of the row. The
            // inverting loop below leaves the output's dummies as they were.
            std::memcpy(out, in, size_t(width) * pixelBytes);
            continue;
        }
        for (int32_t x = 0; x < width; ++x)
            for (int32_t k = 0; k < planes; ++k) {
                const size_t at = size_t(x) * pixelBytes + pre + k;
                out[at] = uint8_t(255 - in[at]);
            }
    }
}

void Malformed(FilterParameterRecord* r) {
    // The first rectangle spans 32777 rows and columns, and the second has its bottom above its
    // top.
    const PluginRect16 huge{-10, -10, 32767, 32767}, inverted{5, 5, 2, 2};
    r->inRect = huge;
    r->inLoPlane = 0, r->inHiPlane = 7;
    gSeen.answers.push_back(r->advanceState());
    gSeen.answers.push_back(r->inData != nullptr);
    // This plane range is the ordinary one, so the second request puts the size of the rectangle
    // to the test by itself.
    r->inHiPlane = 3;
    gSeen.answers.push_back(r->advanceState());
    gSeen.answers.push_back(r->inData != nullptr);
    r->inRect = r->outRect = inverted;
    gSeen.answers.push_back(r->advanceState());
    gSeen.answers.push_back(r->inData != nullptr);
    PluginColourServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = 2;
    // Row -1 is above the image and column right is one past the last, so the point is outside in
    // both directions. The components set below are marks that show whether the host wrote over
    // them.
    const PluginPoint16 point{-1, r->filterRect.right};
    info.parameter.samplePoint = &point;
    info.components[0] = 11, info.components[1] = 22, info.components[2] = 33;
    gSeen.answers.push_back(r->colourServices(&info));
    gSeen.colours.assign(info.components, info.components + 4);
    // A start value other than null shows whether a failed allocation clears the caller's
    // variable.
    PluginBufferId buffer = reinterpret_cast<PluginBufferId>(1);
    gSeen.answers.push_back(r->bufferProcs->allocate(-5, &buffer));
    gSeen.answers.push_back(buffer != nullptr);
    gSeen.answers.push_back(r->handleProcs->newHandle(-5) != nullptr);
    // Empty rectangles end the run, as FilterMain returns after this without calling SetTile.
    r->inRect = r->outRect = r->maskRect = PluginRect16{0, 0, 0, 0};
}

void Colour(FilterParameterRecord* r, int16_t selector, int16_t source, int16_t result, const PluginPoint16* point,
            int16_t special, const int16_t* components = nullptr) {
    PluginColourServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = selector;
    info.sourceSpace = source;
    info.resultSpace = result;
    // Set to 1 beforehand, so a 0 afterwards must have come from the host.
    info.resultGamutValid = 1;
    if (components) std::memcpy(info.components, components, sizeof info.components);
    if (point) info.parameter.samplePoint = point;
    else info.parameter.specialColour = special;
    // Packs two results into one number: an answer of 0 with the flag still 1 gives 1, and an
    // answer of 0 with the flag cleared gives 0.
    gSeen.answers.push_back(r->colourServices(&info) * 10 + info.resultGamutValid);
    gSeen.colours.insert(gSeen.colours.end(), info.components, info.components + 4);
}

void Colours(FilterParameterRecord* r) {
    // Each call appends four components, so these five calls leave 20 values, with the converted
    // colour at index 16.
    const PluginPoint16 point{3, 5};
    Colour(r, 0, 0, PLUGIN_SPACE_HSL, nullptr, 0);     // choose
    Colour(r, 2, 0, 0, &point, 0);                     // sample (row 3, column 5)
    Colour(r, 3, 0, 0, nullptr, 1);                    // foreground
    Colour(r, 3, 0, 0, nullptr, 0);                    // background
    const int16_t rgb[4] = {200, 40, 90, 0};
    Colour(r, 1, PLUGIN_SPACE_RGB, PLUGIN_SPACE_GREY, nullptr, 0, rgb);  // convert
}

// Each answer in turn: handles, buffers, the unsupported suites, nearest-sample
// interpolation and the display of a pixel map into a bitmap.
void Services(FilterParameterRecord* r) {
    // The answers carry no labels and are told apart by position, so a call added or moved here
    // shifts the ones after it.
    std::vector<int32_t>& a = gSeen.answers;
    PluginHandleProcs* h = r->handleProcs;
    PluginHandle handle = h->newHandle(16);
    a.push_back(h->getSize(handle));
    std::memset(h->lock(handle, 0), 7, 16);
    a.push_back(h->setSize(handle, 32));
    a.push_back(h->getSize(handle));
    // The address is fetched again, because resizing a handle may move its bytes. Byte 15 was
    // filled with 7 and byte 31 is new, so a host that keeps and clears as expected gives 7 * 100
    // + 0 = 700.
    const uint8_t* bytes = static_cast<uint8_t*>(h->lock(handle, 0));
    a.push_back(bytes[15] * 100 + bytes[31]);  // kept, and the new part zero
    a.push_back(h->setSize(handle, -1));
    h->unlock(handle);
    h->dispose(handle);
    PluginBufferId buffer = nullptr;
    a.push_back(r->bufferProcs->allocate(100, &buffer));
    a.push_back(r->bufferProcs->lock(buffer, 0) == buffer);
    r->bufferProcs->free(buffer);
    a.push_back(r->bufferProcs->space());
    a.push_back(r->resourceProcs->getResource(0x54455854, 1) != nullptr);
    a.push_back(r->propertyProcs->getProperty(0x3842494D, 0x6E756D62, 0, nullptr, nullptr));
    int32_t levels = 0;
    a.push_back(r->channelPortProcs->countLevels(nullptr, &levels));
    // One row of four source bytes sampled at 0.6, 1.4, 3.9 and -2 (16.16).
    uint8_t source[4] = {10, 20, 30, 40}, destination[4] = {};
    PluginImagePlane from{source, {0, 0, 1, 4}, 4, 1}, to{destination, {0, 0, 1, 4}, 4, 1};
    const PluginRect16 area{0, 0, 1, 4};
    // The last two positions show what happens outside the row: 3.9 is nearest to index 4, past
    // the last index 3, and -2 lies before the first.
    const int32_t coords[4] = {0x9999, 0x16666, 0x3E666, -0x20000};
    a.push_back(r->imageServices->interpolate1D(&from, &to, &area, coords, 0));
    for (uint8_t b : destination) a.push_back(b);
    // A 2 x 1 pixel map of three bytes a pixel, drawn into a bitmap at (row 1, column 2).
    const uint8_t map[6] = {255, 0, 0, 0, 0, 255};
    PluginPixelMap pixels{};
    pixels.bounds = PluginVRect{0, 0, 1, 2};
    pixels.rowBytes = 6;
    pixels.columnBytes = 3;
    pixels.baseAddress = const_cast<uint8_t*>(map);
    BITMAPINFO info{};
    // The negative height makes row 0 the top row in memory. With 4 pixels of 32 bits a row, row 1
    // starts at drawn[4].
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const PluginVRect all{0, 0, 1, 2};
    a.push_back(r->displayPixels(&pixels, &all, 1, 2, dc));
    // GDI may hold drawing back in a batch, so it is flushed before the bits are read directly.
    GdiFlush();
    const uint32_t* drawn = static_cast<uint32_t*>(bits);
    // The mask drops the unused top byte. Red then reads as 0xFF0000 and blue as 0x0000FF.
    a.push_back(int32_t(drawn[4 + 2] & 0xFFFFFF));  // row 1, column 2: red
    a.push_back(int32_t(drawn[4 + 3] & 0xFFFFFF));  // column 3: blue
    a.push_back(int32_t(drawn[4 + 1] & 0xFFFFFF));  // column 1: untouched
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    pixels.rowBytes = 5;  // shorter than two pixels
    a.push_back(r->displayPixels(&pixels, &all, 0, 0, nullptr));
}

void PressCancel() {
    using Press = void (*)(void*);
    // This finds the toolkit if the process has already loaded it and does not load it. Without
    // the module or the export nothing is pressed.
    HMODULE toolkit = GetModuleHandleA("tundra32.dll");
    if (auto press = toolkit ? reinterpret_cast<Press>(GetProcAddress(toolkit, MAKEINTRESOURCEA(257))) : nullptr)
        press(nullptr);
}

void Record(FilterParameterRecord* r) {
    gSeen.haveMask = r->haveMask, gSeen.autoMask = r->autoMask, gSeen.filterCase = r->filterCase;
    gSeen.planes = r->planes, gSeen.maxSpace = r->maxSpace, gSeen.hostSignature = int32_t(r->hostSignature);
    gSeen.imageHeight = r->imageSize.v, gSeen.imageWidth = r->imageSize.h;
    // The code relies on each table starting with two 16-bit fields, the version and then the
    // count, which it reads as elements 0 and 1. The order of the tables is that of tableVersions
    // in the header.
    const int16_t* tables[6] = {&r->bufferProcs->version, &r->resourceProcs->version, &r->handleProcs->version,
                                &r->imageServices->version, &r->propertyProcs->version,
                                &r->channelPortProcs->version};
    for (int i = 0; i < 6; ++i) gSeen.tableVersions[i] = tables[i][0], gSeen.tableCounts[i] = tables[i][1];
}

}  // namespace

// With TD_TEST_FILTER_LOG set (a program under test), each finished run appends
// "<height> x <width> first <bytes of the first pixel>" to that file.
static void AppendRunLog() {
    char path[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableA("TD_TEST_FILTER_LOG", path, sizeof path);
    // The call returns 0 when the variable is unset and the needed size when the buffer is too
    // short. No log is written in either case.
    if (n == 0 || n >= sizeof path) return;
    std::string line = std::to_string(gSeen.imageHeight) + " x " + std::to_string(gSeen.imageWidth) + " first";
    for (size_t i = 0; i < 4 && i < gSeen.firstInput.size(); ++i) line += " " + std::to_string(gSeen.firstInput[i]);
    line += "\r\n";
    // Append access with OPEN_ALWAYS creates the file at the first run and adds to its end later.
    // Others may read it meanwhile.
    HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(f, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(f);
}

extern "C" __declspec(dllexport) void TestFilterSetup(const TestFilterConfig* config) {
    gConfig = *config;
    gSeen = TestFilterSeen{};
}

// Hands out the live record and not a copy, so its contents change with further calls and the next
// setup.
extern "C" __declspec(dllexport) const TestFilterSeen* TestFilterGetSeen() { return &gSeen; }

extern "C" __declspec(dllexport) void FilterMain(int16_t selector, FilterParameterRecord* r, intptr_t* data,
                                                 int16_t* result) {
    std::string line = std::to_string(selector);
    if (selector == FILTER_SELECTOR_CONTINUE) line += " in " + RectText(r->inRect) + " out " + RectText(r->outRect);
    // Logged before the failure check, so a selector told to fail still appears in the log
    // although it does no work.
    gSeen.log.push_back(line);
    *result = gConfig.failSelector && selector == gConfig.failSelector ? 1 : 0;
    if (*result) return;
    switch (selector) {
    case FILTER_SELECTOR_ABOUT:
        // For this selector the host passes an about record through the same parameter. Its
        // platformData points to the window handle, hence the extra dereference.
        gSeen.aboutOwner = *static_cast<void**>(reinterpret_cast<PluginAboutRecord*>(r)->platformData);
        break;
    case FILTER_SELECTOR_PARAMETERS:
        *data = 1;
        break;
    case FILTER_SELECTOR_START:
        Record(r);
        gNextRow = 0;
        if (gConfig.emptyAfterStart) r->inRect = r->outRect = r->maskRect = PluginRect16{0, 0, 0, 0};
        else SetTile(r, 0);
        break;
    case FILTER_SELECTOR_CONTINUE: {
        // Taken before gNextRow moves on below.
        const bool first = gNextRow == 0;
        if (first && r->inData) {
            gSeen.firstInputRowBytes = r->inRowBytes;
            const uint8_t* in = static_cast<uint8_t*>(r->inData);
            // Copies whole rows, including bytes past the last pixel: two rows of 16 bytes give
            // 32. This has to come before the modes below, since Malformed changes both the
            // rectangle and the host's buffers.
            gSeen.firstInput.assign(in, in + size_t(r->inRowBytes) * (r->inRect.bottom - r->inRect.top));
        }
        if (first && r->maskData) {
            const uint8_t* m = static_cast<uint8_t*>(r->maskData);
            gSeen.firstMask.assign(m, m + size_t(r->maskRowBytes) * (r->maskRect.bottom - r->maskRect.top));
        }
        if (first && gConfig.mode == TEST_FILTER_MALFORMED) {
            Malformed(r);
            return;
        }
        if (first && gConfig.mode == TEST_FILTER_COLOURS) Colours(r);
        if (first && gConfig.mode == TEST_FILTER_SERVICES) Services(r);
        if (first && gConfig.mode == TEST_FILTER_CANCEL) {
            PressCancel();
            gSeen.answers.push_back(r->abortProc());
        }
        Process(r);
        r->progressProc(r->inRect.bottom, r->filterRect.bottom);
        // Must be read before SetTile overwrites inRect. In the example of 10 rows in tiles of 4
        // it becomes 4, 8 and then 10.
        gNextRow = r->inRect.bottom;
        SetTile(r, gNextRow);
        break;
    }
    case FILTER_SELECTOR_FINISH:
        AppendRunLog();
        break;
    default:
        break;
    }
}
