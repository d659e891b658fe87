// tundra32: the user-interface toolkit's message box and string loading.
// Window and module handles are passed as void* so that this header needs no
// platform header; they are HWND and HINSTANCE on Windows.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Button results of TundraMessageBox (the system's own values).
enum {
    TUNDRA_ID_OK = 1,
    TUNDRA_ID_CANCEL = 2,
    TUNDRA_ID_YES = 6,
    TUNDRA_ID_NO = 7,
};

// Ordinal 1. Shows a modal message box with the title and text over the owner
// and returns the button pressed (1 = OK). The low 16 bits of the style word
// give the buttons and icon in the system's message-box encoding (0 OK, 1 OK and
// Cancel, 3 Yes/No/Cancel, 4 Yes/No; 0x10 error, 0x30 warning, 0x40 information);
// of the high bits the toolkit reads TUNDRA_BOX_BUTTON_TEXTS and ignores the rest.
// timeoutOrTexts, when nonzero, closes an unanswered box after that many
// milliseconds with its default answer (OK, Cancel, or No for Yes/No); with the
// style bits TUNDRA_BOX_BUTTON_TEXTS it is instead a pointer to three texts
// (const char*[3]) for the three buttons of a Yes/No/Cancel box, which answer
// 6, 7 and 2 as before (the box has no time-out then). While an answer is
// scripted (TundraScriptMessageBox or the environment variable TD_TUNDRA_ANSWER),
// the box is not shown and the scripted answer is returned at once.
enum { TUNDRA_BOX_BUTTON_TEXTS = 0x700000 };
int TundraMessageBox(void* owner, uint32_t style, uintptr_t timeoutOrTexts, const char* title,
                     const char* text);

// Ordinal 58. Loads string resource id of the module into buffer (size bytes,
// always terminated when size > 0) and returns its length; 0 when the module is
// not a loaded module or has no such string (buffer then holds "").
// A null module means the program itself.
int TundraLoadString(void* module, uint32_t id, char* buffer, int size);

// Ordinal 15: fills a settings record from the program's IDIALOGDATA template
// templateId, each key from its file and section or the template default when the key
// is missing. The record: the leading part below (the toolkit's), then the colours of
// the template's colour lists (kind 0xC2: size colours from index "control", each
// "0x%x" of a list joined by ","), then one field per other entry in template order:
// kind 3 text of its size in bytes (zero-terminated, cut to fit), every other kind a
// 32-bit value (kind 4 a switch 1/0, kind 5 hexadecimal, others decimal). Returns 1
// when filled, 0 when the template is missing (the record is left as it was).
typedef struct TundraSettingsRecordHead {
    uint32_t fieldsFilled;  // entries the last fill wrote
    uint32_t reserved[3];
} TundraSettingsRecordHead;
int32_t TundraFillSettingsRecord(void* instance, int32_t templateId, void* record);

// Test support.
// Ordinal 900: answer > 0 makes every later message box return it without being
// shown; 0 shows real boxes again (unless TD_TUNDRA_ANSWER is set).
void TundraScriptMessageBox(int answer);
// Ordinal 901: the number of message boxes asked for since the last clear (shown
// or scripted). With index in [0, count) it copies that box's title and text
// into the buffers given (either may be null).
int TundraMessageLog(int index, char* title, int titleSize, char* text, int textSize);
// Ordinal 902: forgets the logged boxes.
void TundraClearMessageLog(void);
// Ordinal 906: the owner window given with the logged box at index, or null.
void* TundraMessageLogOwner(int index);

#ifdef __cplusplus
}
#endif
