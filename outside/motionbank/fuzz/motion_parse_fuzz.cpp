// Fuzz target: the input is animation data handed over by the engine or read
// back by a host. The parser must refuse what does not fit and never read
// outside the input; every object it gives must be whole.
#include <cstdint>
#include <cstdlib>

#include "motionbank.h"

namespace {
int32_t touch(void* context, const AnimationObjectRecord* r, const uint32_t* pixels, const int32_t* points) {
    auto& sum = *static_cast<uint32_t*>(context);
    if (r->width < 1 || r->height < 1 || r->outlineCount < 0 || r->outlineCount > ANIMATION_OUTLINE_MAX) std::abort();
    if ((r->outlineCount == 0) != (points == nullptr)) std::abort();
    sum += pixels[0] + pixels[size_t(r->width) * size_t(r->height) - 1];
    if (points) sum += uint32_t(points[2 * r->outlineCount - 1]);
    return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    uint32_t sum = 0;
    MotionDataHeader header{};
    MotionParseData(data, int32_t(size), &header, touch, &sum);
    volatile uint32_t keep = sum;
    (void)keep;
    return 0;
}
