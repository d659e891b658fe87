// depotshim: the store loader of the image manager. Reads the size and rows of
// an image file (through koval32) or of an image of the digital store.
//
// Store names have the form "STORE:<name>" (letter case ignored in the prefix).
// This build has no digital store to read them from: loading one fails.
#pragma once
#include "koval32.h"

#ifdef __cplusplus
extern "C" {
#endif

// Ordinal 1: with target NULL, writes the named image's width and height into
// the source record (offsets 332, 334); with a target, fills the rows it
// describes. 0 on success, a non-zero koval32 error code on failure.
int DepotLoadImage(ImageSourceRecord* source, const ImageTargetRecord* target);
// Ordinal 3: non-zero when the text is a name of the digital store.
int DepotIsStoreName(const char* name);

#ifdef __cplusplus
}
#endif
