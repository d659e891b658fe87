// The engine's text clipboard onto the system clipboard.
#pragma once
#include "layout_rec.h"

// With the system clipboard opened by the caller: the characters of the
// engine's text clipboard as CF_TEXT (8-bit, a double-byte code as two bytes)
// and as CF_UNICODETEXT (that text converted with the code page of the first
// character's font). An empty engine clipboard sets nothing. The clipboard is
// closed in every case; the result is that of closing it.
int ClipboardPutSelection(LAYOUT_REC* page);
