// Copying a page's attribute parts into another page: the host page walk of
// Update Job Templates runs it over every page built from the source's template.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// The parts of the copy, by bit of the part mask.
enum : uint32_t {
    ATTRIBUTES_BACKGROUND = 1u << 0,     // the backdrop fields of the header
    ATTRIBUTES_LOGO_NAMES = 1u << 1,     // the two string tables: the logo library's 36 names
    ATTRIBUTES_TEXTURE_NAMES = 1u << 2,  //   and the texture library's 32
    ATTRIBUTES_TEXT_STYLES = 1u << 4,    // text colours, positions and angles and text style slots 8-31
    ATTRIBUTES_DRAW_STYLES = 1u << 5,    // graphic colours, positions, texture maps, angles, draw style slots 9-32
    ATTRIBUTES_TAB_STOPS = 1u << 6,      // the two 32-byte tables: tab positions and justifications
};

// Copies the parts of partMask from source into page; the elements that follow
// a copied style slot take it (as a style change does) and the page's own cell
// pool is left as it was. A NULL source or page copies nothing.
void LayoutApplyAttributesFrom(const LAYOUT_REC* source, uint32_t partMask, LAYOUT_REC* page);
