// The classes start-up creates by name (the main frame and every mode template's
// document, child frame and view); a program that refers to this list links them in.
#pragma once
#include "classlib.h"

CRuntimeClass* const* FrameRuntimeClasses();
