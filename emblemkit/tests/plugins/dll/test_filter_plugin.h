// The filter plug-in of the tests: how a test sets its behaviour and reads what
// it saw. The test loads the same library file, so the plug-in's state outlives
// the host's unloading of it.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

enum TestFilterMode {
    TEST_FILTER_INVERT = 0,     // output = 255 - input for every plane
    TEST_FILTER_IDENTITY = 1,   // output = input
    TEST_FILTER_MALFORMED = 2,  // asks for what the host must refuse (selector 4)
    TEST_FILTER_COLOURS = 3,    // calls the colour services (selector 4), then inverts
    TEST_FILTER_CANCEL = 4,     // presses the progress window's Cancel (selector 4), then inverts
    TEST_FILTER_SERVICES = 5,   // calls the handle, buffer, resource, property, channel port, image
                                // and display services (selector 4), then inverts
};

struct TestFilterConfig {
    int32_t mode;
    int32_t tileRows;           // rows a tile (0: all)
    int16_t loPlane, hiPlane;
    int16_t preDummy, postDummy;
    int16_t dummyValue;
    int16_t inputPadding;
    int16_t maskPadding;
    int16_t failSelector;       // this selector answers 1 (0: none)
    int16_t emptyAfterStart;    // selector 3 leaves every rectangle empty
    int16_t wantMask;           // ask for the mask with the tiles
};

// What the plug-in saw.
struct TestFilterSeen {
    std::vector<std::string> log;     // "1", "2", "3", "4 in t l b r out t l b r", "5"
    int32_t haveMask = -1, autoMask = -1, filterCase = -1;
    int32_t planes = -1, maxSpace = -1, hostSignature = 0;
    int32_t imageHeight = -1, imageWidth = -1;
    int32_t tableVersions[6] = {};    // buffers, resources, handles, image services, properties, channel ports
    int32_t tableCounts[6] = {};
    std::vector<uint8_t> firstInput;  // the first tile's input buffer
    int32_t firstInputRowBytes = 0;
    std::vector<uint8_t> firstMask;   // the first tile's mask buffer
    std::vector<int32_t> answers;     // results of the host calls a mode makes
    std::vector<int16_t> colours;     // components after each colour services call
    void* aboutOwner = nullptr;       // the window the about record's platform data held
};

typedef void (*TestFilterSetupFunc)(const TestFilterConfig* config);
typedef const TestFilterSeen* (*TestFilterSeenFunc)(void);
