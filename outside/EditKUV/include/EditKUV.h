// EditKUV: edits a parameter object in place in a modal dialog built from the
// object's type description.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
class MetaKuv;
extern "C" {
#endif

// Ordinal 1: a row per variable (whole and decimal numbers within their range,
// check boxes, choice lists, "X"/"Y" pairs). OK writes the rows into the object
// and answers 1; Cancel leaves it as it was and answers 0 (also for NULL).
int32_t EditKuvObject(void* owner, MetaKuv* object, const char* title);
// Ordinal 900 (test seam): the next dialog is not shown; its rows take the
// edits ("name=value" lines, "name.X=value" for a pair; a choice by its text,
// a check box by 0 or 1), then OK (ok nonzero) or Cancel is pressed.
void EditKuvScript(const char* edits, int32_t ok);

#ifdef __cplusplus
}
#endif
