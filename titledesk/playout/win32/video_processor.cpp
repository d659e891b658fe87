// The video processor's entry for the playout. Kept apart: the processor's header
// declares the take request in its own form, which the job model declares too.
#include "jrx32.h"

int32_t PlayoutCallJrx(int32_t operation, intptr_t argument, intptr_t data)
{
    return JRX(operation, argument, data);
}
