#include "paint_exchange_formats.h"

ExchangeFormatDescriptor PaintExchangeFormatTable[kPaintExchangeFormatCount] = {
    {},
    {kPaintFormatImage, 2, 1, 0x20000001u, 0, 7110, nullptr, nullptr},
    {kPaintFormatImage, 2, 1, 0, 0x0000000Bu, 7120, nullptr, nullptr},
    {},
    {kPaintFormatSizedToFit, 2, 1, 0x20000001u, 0, 7140, nullptr, nullptr},
    {},
    {kPaintFormatTransformation, 2, 1, 0x20000005u, 0, 7170, nullptr, nullptr},
    {kPaintFormatSelection, 2, 1, 0x20000001u, 0x0000000Bu, 7180, nullptr, nullptr},
    {kPaintFormatSelectionContents, 2, 1, 0, 0x2000000Bu, 7190, nullptr, nullptr},
    {}, {}, {}, {}, {}, {},
};
