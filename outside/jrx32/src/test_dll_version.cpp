// Test support: the library version that parameter 25 reports.
#include "jrx32.h"
#include "processor.h"

extern "C" void JrxTestSetDllVersion(int32_t version) { jrx::TheProcessor().setDllVersion(version); }
