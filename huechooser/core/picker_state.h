// The colour picker's per-dialog state and the colour core that works on it.
// Window and resource handles are kept as opaque pointers so that the core stays
// free of the platform.
#pragma once
#include <cstdint>

namespace huechooser {

using ColourRef = uint32_t;   // red + green * 256 + blue * 65536

// Packed 24-bit device-independent image: this header, then bottom-up BGR rows
// padded to 4 bytes.
#pragma pack(push, 1)
struct PackedImageHeader {
    uint32_t size;          // 40
    int32_t width;
    int32_t height;
    uint16_t planes;        // 1
    uint16_t bitCount;      // 24
    uint32_t compression;   // 0
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};
#pragma pack(pop)
static_assert(sizeof(PackedImageHeader) == 40, "packed image header is 40 bytes");

constexpr int kFieldMaxWidth = 384;
constexpr int kFieldMaxHeight = 256;
constexpr int kSliderWidth = 16;
constexpr int kSliderMaxLength = 384;
constexpr int kStepBufferSize = 1280;

// Row stride of a packed 24-bit image of the given width.
constexpr int PackedStride(int width) { return (width * 3 + 3) & ~3; }
constexpr int kFieldImageBytes = 40 + PackedStride(kFieldMaxWidth) * kFieldMaxHeight;
constexpr int kSliderImageBytes = 40 + PackedStride(kSliderWidth) * kSliderMaxLength;

struct PickerState {
    uint32_t flags = 0;
    ColourRef openingColour = 0;
    ColourRef* colour = nullptr;          // the caller's COLORREF, written on every change
    ColourRef legalColour = 0;
    uint16_t currentChannel = 0;          // 0 to 8
    uint16_t ownerId = 0;
    void* ownerWindow = nullptr;
    void* dialogWindow = nullptr;
    void* templateMemory = nullptr;
    void* templateAddress = nullptr;
    int templateId = 0;
    void* cursors[3] = {};                // field marker, field alternate marker, slider marker
    uint16_t stateBits = 0;               // 0x0001 drag, 0x8000 construction succeeded
    uint16_t gridStep = 1;                // 1 or 16
    uint16_t gridShift = 0;               // 0 or 4
    uint16_t optionBits = 0;
    ColourRef comparisonColour = 0;
    void* swatch = nullptr;
    void* legalIndicator = nullptr;
    void* legalButton = nullptr;
    int swapSwatch = 0;
    int16_t left = 0, top = 0;
    uint8_t* stepBuffer = nullptr;        // 1280 bytes, or null
    // Step tables: field x for 256 and 384 positions, field y for 256 and 384, and
    // the slider's (the field's y tables).
    const uint8_t* xSteps256 = nullptr;
    const uint8_t* xSteps384 = nullptr;
    const uint8_t* ySteps256 = nullptr;
    const uint8_t* ySteps384 = nullptr;
    const uint8_t* sliderSteps256 = nullptr;
    const uint8_t* sliderSteps384 = nullptr;
    int fieldWidth = 256, fieldHeight = 256, sliderLength = 256;
    const uint8_t* redTable = nullptr;
    const uint8_t* greenTable = nullptr;
    const uint8_t* blueTable = nullptr;
    int values[9] = {};                   // integer values (positions)
    double display[9] = {};               // display values
    double base[9] = {};                  // display values at opening, for relative display
    int absolute = 1;                     // 1 absolute display, 0 relative to the base values
    void* outsideLibrary = nullptr;
    void* outsideEntries[3] = {};         // IPFUNC2, IPFUNC3, IPFUNC154
    uint8_t* fieldImage = nullptr;        // kFieldImageBytes
    uint8_t* sliderImage = nullptr;       // kSliderImageBytes
};

}  // namespace huechooser
