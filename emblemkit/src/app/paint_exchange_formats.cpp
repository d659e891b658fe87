/*
 * Holds the descriptors of the paint exchange formats, chooses what an exchange does with the
 * document and converts exchange records between layouts. PlanPaintExchange only decides: from the
 * step flags, format and second word it returns a plan, touching neither the document nor the
 * table.
 */
#include "paint_exchange_formats.h"

// Positions count: the header names entries 1 and 7 by index, so the empty descriptors must keep
// their places.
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

void ClearPaintExchangeTail() {
    // These entries start out empty, so the loop matters only once something has been written to
    // them.
    for (int i = 12; i < kPaintExchangeFormatCount; ++i) PaintExchangeFormatTable[i] = ExchangeFormatDescriptor{};
}

PaintExchangePlan PlanPaintExchange(uint32_t flags, uint32_t format, uint32_t secondWord) {
    using S = PaintExchangeStep;
    PaintExchangePlan plan;
    if (!(flags & EXCHANGE_STEP_RECEIVER)) {
        if (flags & EXCHANGE_STEP_CREATE) {
            switch (format) {
            case 0:
                // Format 0 goes by the second word: 2 asks for the composite, and any other value
                // plans no image and answers zero.
                if (secondWord != 2) plan.answersZero = true;
                else plan.image = S::Composite;
                break;
            case kPaintFormatImage: plan.image = S::Composite; break;
            case kPaintFormatSelection: plan.image = S::SelectionImage; break;
            case kPaintFormatSelectionContents: plan.image = S::SelectionContents; break;
            case kPaintFormatSizedToFit: plan.image = S::CurrentLayer; break;
            default: break;
            }
        }
        if ((flags & EXCHANGE_STEP_TRANSFER) && format == kPaintFormatDocument) plan.stream = S::DocumentOut;
        // Tested apart from the steps above, so a release combined with a create keeps its
        // composite step and still answers zero.
        if ((flags & EXCHANGE_STEP_RELEASE) && format == kPaintFormatImage) plan.answersZero = true;
        return plan;
    }
    // Inward, create or release flags without transfer leave the plan at its defaults.
    if (!(flags & EXCHANGE_STEP_TRANSFER)) return plan;
    switch (format) {
    case 0:
        // With a nonzero second word, format 0 is handled like the transformation format.
        if (secondWord == 0) plan.answersZero = true;
        else plan.stream = S::Transformation;
        break;
    case kPaintFormatTransformation: plan.stream = S::Transformation; break;
    case kPaintFormatImage: plan.stream = S::LoadImage; break;
    case 4: plan.stream = S::SecondaryMask; break;
    case kPaintFormatSelection: plan.stream = S::SelectionIn; break;
    case kPaintFormatDocument: plan.stream = S::DocumentIn; break;
    case kPaintFormatSizedToFit: plan.stream = S::SizedToFit; break;
    case kPaintFormatSizedToFitLayer: plan.stream = S::ReceiveImage; break;
    case kPaintFormatFrameGrab: plan.stream = S::GrabAsDocument; break;
    case kPaintFormatFrameGrabSizedToFit: plan.stream = S::GrabSizedToFit; break;
    case kPaintFormatFrameGrabTransformation: plan.stream = S::GrabAsTransformation; break;
    default: break;
    }
    return plan;
}

void NormaliseExchangeRecord(void* destination, const void* source) {
    ComponentExchangeRecord current;
    // Passing through a local record avoids a conversion for each pair of layouts. The
    // destination's tag must be set before the call, since it picks the layout written.
    ExchangeRecordRead(source, &current);
    ExchangeRecordWrite(destination, &current);
}
