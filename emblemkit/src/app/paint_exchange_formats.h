// The paint plug-in's table of data-exchange formats, as the bridge's
// descriptors: fifteen entries, the empty ones all zero. Names are string ids of
// the plug-in module (the module word is set when the plug-in attaches).
#pragma once
#include "exchange.h"

enum {
    kPaintExchangeFormatCount = 15,
    kPaintImageAsDocumentEntry = 1,  // "Image as Paint Document": the host's document exchange
    kPaintSelectionEntry = 7,        // "Selection": an image made the selection mask
};

enum : uint32_t {
    kPaintFormatImage = 1,
    kPaintFormatSelection = 0x2FE00001u,
    kPaintFormatChips = 0x2FE00002u,
    kPaintFormatChipsAppend = 0x2FE00004u,
    kPaintFormatTransformation = 0x2FE00008u,
    kPaintFormatDocument = 0x2FE00010u,
    kPaintFormatSelectionContents = 0x2FE00020u,
    kPaintFormatSizedToFit = 0x2FE00040u,
    kPaintFormatSizedToFitLayer = 0x2FE00080u,
};

enum : uint32_t {
    kPaintFormatFrameGrab = 0x2FE00100u,
    kPaintFormatFrameGrabSizedToFit = 0x2FE00200u,
    kPaintFormatFrameGrabTransformation = 0x2FE00400u,
};

extern ExchangeFormatDescriptor PaintExchangeFormatTable[kPaintExchangeFormatCount];

// Entries 12-14 are cleared again when the plug-in attaches.
void ClearPaintExchangeTail();

// What one data exchange (code 2036) does with the document, chosen by the step
// flags, the format id and the descriptor's second word. Out of the plug-in an
// image step (flag 0x4) and a stream step (flag 0x8) may both run; into it only
// the stream step (flag 0x8).
enum class PaintExchangeStep : uint8_t {
    None,
    // out
    Composite,          // the visible layers composed
    SelectionImage,     // an image of the selection mask
    SelectionContents,  // the selected pixels
    CurrentLayer,       // a copy of the current layer
    DocumentOut,        // the whole document into a database handle
    // in
    Transformation,     // the image floated as a free transformation
    LoadImage,          // the image becomes the document
    SecondaryMask,      // the image converted into the selection's second mask
    SelectionIn,        // the image converted into the selection mask
    DocumentIn,         // the whole document from a database handle
    SizedToFit,         // the image replaces the current layer's pixels
    ReceiveImage,       // handed to the driver, which keeps nothing
    GrabAsDocument,     // a frame grab, then as LoadImage
    GrabSizedToFit,     // a frame grab, then as SizedToFit
    GrabAsTransformation,
};

struct PaintExchangePlan {
    PaintExchangeStep image = PaintExchangeStep::None;
    PaintExchangeStep stream = PaintExchangeStep::None;
    bool answersZero = false;  // the exchange's result becomes 0 whatever the steps do
};

PaintExchangePlan PlanPaintExchange(uint32_t flags, uint32_t format, uint32_t secondWord);

// Copies an exchange record of either layout into one of either layout (the
// destination's own, as its tag says), converting between them as needed.
void NormaliseExchangeRecord(void* destination, const void* source);
