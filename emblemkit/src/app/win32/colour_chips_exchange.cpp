/*
 * Carries a paint context's colour chips out to, or in from, the byte stream of an exchange
 * record, using two small adapters that let the chip stream routines call the stream's own read
 * and write functions.
 */
#include "colour_chips_exchange.h"

#include "colour_chips.h"
#include "paint_context.h"
#include "stolid.h"

namespace {

int32_t streamRead(void* s, void* buffer, int32_t n) { return bfRead(static_cast<StolidStream*>(s), buffer, n); }
int32_t streamWrite(void* s, void* buffer, int32_t n) { return bfWrite(static_cast<StolidStream*>(s), buffer, n); }

}  // namespace

bool PaintChipsExchange(PaintContext* context, uint32_t format, bool intoPlugin, StolidStream* stream) {
    // Appending is accepted only on the way into the plug-in. False means the format is not
    // handled here; a missing context or stream still counts as handled.
    if (format != kChipsFormat && (format != kChipsAppendFormat || !intoPlugin)) return false;
    if (!context || !stream) return true;
    if (!intoPlugin) {
        // Without a Color page there are no chips: an empty list goes out.
        static const uint32_t kNone[1] = {0};
        const uint32_t* chips = PaintContextGetColourChips(context);
        WriteColourChipsStream(chips ? chips : kNone, streamWrite, stream);
        return true;
    }
    bool versionOk = false;
    uint32_t* list = ReadColourChipsStream(streamRead, stream, PaintContextGetColourChips(context),
                                           format == kChipsAppendFormat, &versionOk);
    if (list) PaintContextSetColourChips(context, list);
    ChipListFree(list);
    return true;
}
