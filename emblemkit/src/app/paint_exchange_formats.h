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

extern ExchangeFormatDescriptor PaintExchangeFormatTable[kPaintExchangeFormatCount];
