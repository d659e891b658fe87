// Content brought into the page being edited from outside it: text the host
// puts into a named element (host command 856), and chosen attributes of a
// kept page carried over to a page the host has just loaded.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// What the host passes with command 856.
#include "text_import_request.h"

enum : int { CG_HOST_TEXT_IMPORT = 856, CG_APPLY_COMMAND = 1215 };
extern const char* const kTextImportWarning;        // "Can't Load Entire Text File, File Too Big."
extern const char* const kTextImportWarningCaption;  // "Text File Import Warning"

// 1 when the text was handed to the text entry (even if it stopped early), 0
// when the named element exists on no layer (the page is left as it was).
int TextImportFromHost(LAYOUT_REC* page, const TextImportRequest* request);

// The text import of the host-command dispatcher: command 856 runs the import
// inside the editor's update bracket. 1 when handled; 0 for another command
// or without a request.
int HostTextImportCommand(LAYOUT_REC* page, int command, const void* argument);

// Posts WM_COMMAND 1215 with the value as its second parameter to the window
// (the dialogs' apply notice; in the DLL only).
void CgPostApplyCommand(void* window, intptr_t value);

// Kept-attribute switches.
enum : uint32_t {
    KEEP_BACKDROP = 0x01,
    KEEP_LOGOS = 0x02,
    KEEP_TEXTURES = 0x04,
    KEEP_TEXT_STYLES = 0x10,
    KEEP_DRAW_STYLES = 0x20,
    KEEP_TAB_STOPS = 0x40,
    KEEP_ASK = 0x80000000u,  // ask "Accept changes to page?" (the page loader's)
};
// The attribute-keeping dialog's result: a copy of page (NULL: none kept) and
// the switches. The copy is the engine's until it is replaced.
void PageKeepAttributes(const LAYOUT_REC* page, uint32_t flags);
const LAYOUT_REC* PageKeptLayout();
uint32_t KeptAttributeFlags();
// Copies what the switches select from the kept page into the current page;
// nothing without a kept page or a current one.
void PageApplyKeptAttributes();

// The host page loader's part after a load: when a page is kept and the loaded
// page has its pLAYOUT, the kept attributes are carried over to it and it is
// re-rendered; with KEEP_ASK the operator is asked "Accept changes to page?"
// and any answer but yes restores the page as it was loaded. 1 when the
// attributes were carried over and kept, 0 otherwise.
int PageApplyKeptAfterLoad(LAYOUT_REC* page);
// The question's answer: 1 for yes. The DLL asks in a toolkit message box over
// the host window; without an answer source the changes are accepted.
typedef int (*KeptAskFn)(const char* question);
KeptAskFn PageSetKeptAsk(KeptAskFn ask);  // returns the previous one
