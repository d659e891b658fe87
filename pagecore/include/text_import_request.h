// The request of the engine's text import (host command 856): text put into a
// named element of the page being edited. One process: native pointers.
#pragma once
#include <stdint.h>

struct TextImportRequest {
    uint32_t flags;              // entry flags of the text entry
    const char* elementName;     // NULL: the first text element of the current layer
    const char* text8;           // the text in 8-bit characters, or NULL
    const uint16_t* text16;      // the text in 16-bit codes, used when text8 is NULL
};
