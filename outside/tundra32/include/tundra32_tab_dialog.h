// tundra32: the modal tab dialog (a captioned window over a tab container, with its
// own OK and Cancel texts), its font, and the fitting of a text to a control's width.
//
// Ordinals 2 and 9 name the tab container and its window (tundra32_tabs.h); the
// modal form is reached by these names. Its pages are added with ordinal 4 on the
// dialog itself and it is destroyed with TundraTabDialogDestroy.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A hidden modal tab dialog owned by owner, with caption and the two button texts
// (NULL: "OK", "Cancel"). style, the zero words and the last word are accepted as
// callers pass them. The result is a tab container (for ordinals 4, 7 and 44) or
// NULL.
void* TundraTabDialogCreate(void* owner, void* instance, const char* caption, int32_t reserved1, int32_t reserved2,
                            int32_t reserved3, uint32_t style, const char* okText, const char* cancelText,
                            int32_t reserved4);
// Ordinal 8: the font of the dialog's tab and pages (face, size in points); 1 when
// set.
int32_t TundraTabSetFont(void* dialog, const char* face, int32_t points);
// Shows the dialog and runs it modally, its owner disabled meanwhile: 1 for OK
// (every bound page stored), 0 otherwise.
int32_t TundraTabDialogRun(void* dialog);
void TundraTabDialogDestroy(void* dialog);
// Test support: the next run ends at once with OK (1) or Cancel (2), as if pressed;
// 0 runs it again. pagesSeen receives the number of pages it had.
void TundraScriptTabDialog(int32_t answer);
int32_t TundraLastTabDialogPages(void);

// Ordinal 173: text shortened to fit control's client width in the control's font:
// characters are taken out of its middle, shown as three fill characters, keeping
// the start and the end (the end before the start when room is short). The result
// (at most size bytes with its zero) is copied to out; its length.
int32_t TundraFitText(void* control, const char* text, char fill, char* out, int32_t size);

#ifdef __cplusplus
}
#endif
