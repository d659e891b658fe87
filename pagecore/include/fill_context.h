// The fill of one painting pass (flat colour, gradient, texture or picture) as
// the work block keeps it, and the two coverage buffers the glyph painters grow
// shapes in.
#pragma once
#include <stdint.h>

#include "wrenmix.h"

enum : int32_t {
    ROWSTORE_HEADER_BYTES = 36,
    // The coverage buffers: a store header and up to 65,500 run words.
    ROWSTORE_GROW_WORDS = 65500,
    ROWSTORE_GROW_BYTES = ROWSTORE_HEADER_BYTES + 2 * ROWSTORE_GROW_WORDS,
    FILL_NAME_BYTES = 260,
};

// Texture indices of colour fills and the kind of picture fills.
enum : int32_t { FILL_TEXTURE_CUT = 61, FILL_KIND_PICTURE = 62, FILL_TEXTURE_BACKGROUND = 63 };

struct FillContext {
    int32_t textureIndex;     // 0: no texture
    int32_t mapping;          // bits 12-15 of the texture code (0x2000 added from 0x4000 on)
    int32_t mode;             // texture mode; bit 0x400 cut first
    int32_t kind;             // 62 pictures, else a colour texture
    int16_t cut;              // cut-first flag (the compositor's)
    int32_t originY;          // texture origin y
    int32_t preparedHeight;   // of the image now held
    int32_t preparedWidth;
    int32_t preparedMapping;
    struct WrenImage* ownImage;         // page-sized, made on first use
    struct WrenImage* backgroundImage;  // the work block's background image (may be NULL)
    char preparedName[FILL_NAME_BYTES];
    WrenLockInfo texture;     // base NULL: no locked texture
    int32_t locked;
};

// Rows after which the locked texture repeats: the whole background image for
// the background fill, else the prepared height (0: no texture to draw).
inline int32_t FillTextureRows(const FillContext* fc) {
    if (!fc || !fc->texture.base) return 0;
    if (fc->textureIndex == FILL_TEXTURE_BACKGROUND && fc->kind != FILL_KIND_PICTURE) return fc->texture.height;
    return fc->preparedHeight < fc->texture.height ? fc->preparedHeight : fc->texture.height;
}
