// The page tree: a page record as nested property-value structs (one struct
// per record, lists nested as chains), read back into a freshly compacted page,
// and the version-3.5 rebuild of a page through it.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

class KUV_Struct;

// Adds the page's members to root. false (nothing written) for a null argument.
bool LayoutToKuvTree(LAYOUT_REC* page, KUV_Struct* root);
// Zeroes the page and reads the tree into it, laying out every list anew.
bool KuvTreeToLayout(KUV_Struct* root, LAYOUT_REC* page);
bool buildTXList(KUV_Struct* root, LAYOUT_REC* page);

// Narrows a tree to the version-3.5 form; false only for a null tree.
bool KuvTreeToVersion35(KUV_Struct* tree);
bool GeKindCarriesText(int gPrimitive);
int FontRefVersion35(int txFont);

// Rebuilds source into destination (a full page) in the version-3.5 form.
// destination is all zero on failure. options is not read.
bool LayoutRebuildThroughKuv(LAYOUT_REC* destination, LAYOUT_REC* source, const void* options = nullptr);

// Record sizes of an extension record (0 for NULL): size in bytes, and the data
// behind its 7-byte header (never below 0).
int VlsRecordSize(const VLSHeader* record);
int VlsRecordDataSize(const VLSHeader* record);
