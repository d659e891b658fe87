// The colour chips in the data exchange: the context's chips written into, or
// read from, the byte stream the exchange record carries.
#pragma once
#include <stdint.h>

class PaintContext;
struct StolidStream;

enum : uint32_t { kChipsFormat = 0x2FE00002, kChipsAppendFormat = 0x2FE00004 };

// True when the format is one of the chips formats, which are then handled: out
// of the plug-in the context's chips go into the stream as a chips stream; into
// it the stream's chips replace the context's chips (kChipsFormat) or follow
// them (kChipsAppendFormat). A stream of another version changes nothing.
bool PaintChipsExchange(PaintContext* context, uint32_t format, bool intoPlugin, StolidStream* stream);
