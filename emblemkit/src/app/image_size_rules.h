// The values of the Image and Canvas Size and the New Image dialogs and the
// rules the paint driver applies to them (platform-free).
#pragma once
#include <stdint.h>

// The resize request, filled by the driver and kept up to date by the dialog.
struct PaintResizeRequest {
    int32_t currentWidth, currentHeight;
    int32_t newWidth, newHeight;
    int32_t resizeImage;  // 1: the image is scaled to the new size
    int32_t anchor;       // 1..9 top left to bottom right, -1 none, 0 after "Resize Image"
};
static_assert(sizeof(PaintResizeRequest) == 24, "six 32-bit fields");

// Options word of the request: the dialog leaves these fields as given.
enum : uint32_t { kResizeKeepsResizeImage = 1, kResizeKeepsAnchor = 2 };

// The New Image dialog's record. The colour is as the swatch and the colour
// picker hold it (red in the low byte) with the alpha on top while the dialog
// runs; on acceptance red and blue change places, giving a pixel of the image
// library (blue in the low byte).
struct NewImageRecord {
    int32_t width, height;
    uint32_t colour;
    int32_t defaultWidth, defaultHeight;  // 0: the dialog's own
};
static_assert(sizeof(NewImageRecord) == 20, "five 32-bit fields");

// The anchor the layer manager is given: 1-4 and 6-9 kept, any other the centre 5.
int32_t PaintCanvasAnchor(int32_t anchor);
// Whether the request asks for another size than the document's.
bool PaintResizeChangesSize(const PaintResizeRequest& request);
// Red and blue exchanged, alpha and green kept.
uint32_t PaintSwapRedBlue(uint32_t colour);

// The New Image dialog's background choices.
enum class NewImageBackground { Black, White, Colour, Transparent };
// The colour read from the dialog: black, white, the swatch's or 0 for
// transparent, with alpha = opacity (0..100) x 255 / 100 on top.
uint32_t NewImageColour(NewImageBackground background, uint32_t swatch, int32_t opacity);
// The opacity field's value for a colour: alpha x 100 / 255, rounded.
int32_t NewImageOpacity(uint32_t colour);
