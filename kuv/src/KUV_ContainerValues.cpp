// Value equality and value assignment of the container types.
#include "KUV_Impl.h"

bool kuvContainerIsEqual(KUV_Impl*, KUV*, KUV*) { return false; }

bool kuvContainerAssignValue(KUV_Impl*, KUV*, KUV*, bool) { return false; }
