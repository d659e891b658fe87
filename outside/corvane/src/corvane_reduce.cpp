// Reduction of a whole image into a smaller one by area averages.
#include "corvane.h"
#include "wrenmix_view.h"

extern "C" int32_t CorvaneReduce(WrenImage* destination, const WrenImage* source) {
    return WrenImageScale(destination, source);
}
