// tundra32: tab containers and data-bound dialogs. Handles are void* (HWND,
// HINSTANCE, DLGPROC on Windows); a template is a name or a number
// (MAKEINTRESOURCE).
//
// A dialog made here reads the binding resources beside its template in the
// module: every combo box whose id names a LISTBOXDATA resource gets those items
// in order, and the controls named by the IDIALOGDATA resource of the template's
// name (language 1033 first) get their value from the settings file and section
// of the records (a bare file name lives in the program's folder, or the folder
// TD_WORK_DIR names), or the record's default. That happens before the dialog's
// own procedure sees WM_INITDIALOG; afterwards the dialog is sent WM_USER+2. On
// OK the bound controls are written back under their keys.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Sent to the dialog once its controls are filled.
#define TUNDRA_WM_BOUND (0x0400 + 2)
// Messages of the container's window: select the page of index wParam (lParam 1);
// enable (lParam 1) or disable (0) the page of index wParam, which the operator's
// tab clicks then cannot select; set the accelerator table (wParam) translated for
// the current page. The last also goes to a page, for that page alone; a page's
// table is tried before the container's.
#define TUNDRA_TAB_SELECT 0x464
#define TUNDRA_TAB_ENABLE 0x465
#define TUNDRA_TAB_ACCELERATORS 0x479
// Messages the container sends its pages: the current page is left (0x47C) and
// entered (0x47B); the focus moved to a control of the page (0x47A, wParam the
// window that lost it, lParam the control); Enter is about to be taken as OK (0x478:
// a page answering 1 keeps the key).
#define TUNDRA_TAB_QUERY_ENTER 0x478
#define TUNDRA_TAB_FOCUS_MOVE 0x47A
#define TUNDRA_TAB_PAGE_ENTERED 0x47B
#define TUNDRA_TAB_PAGE_LEFT 0x47C

// Ordinal 2: a tab container as a child of parent, covering its client area: a tab
// control over the pages and an OK/Cancel pair. With flags 0 the container is
// embedded: no buttons, and it keeps filling its parent as the parent is sized.
// caption and the zero words are accepted as callers pass them. NULL when parent
// is not a window.
void* TundraTabCreate(void* parent, void* instance, const char* caption, int32_t reserved1, int32_t reserved2,
                      int32_t reserved3, uint32_t flags, int32_t reserved4);
// Ordinal 3: adds a page, a hidden modeless child dialog from the template whose
// procedure gets creationValue as the WM_INITDIALOG lParam, bound as above. The
// page's window; a template the module does not hold gives an empty page, one that
// cannot be made gives NULL (the tab is left out). A
// page whose template has no IDIALOGDATA is not bound (no lists, no WM_USER+2).
void* TundraTabAddPageValue(void* container, const char* title, void* instance, const char* templateName,
                            void* procedure, intptr_t creationValue, uint32_t flags);
// Ordinal 4: the same with creation value 0; procedure may be NULL (a page that
// only shows its controls).
void* TundraTabAddPage(void* container, const char* title, void* instance, const char* templateName,
                       void* procedure, int32_t reserved1, int32_t reserved2, int32_t reserved3);
// Ordinal 44: shows the page of that index; 1 when there is one.
int32_t TundraTabSelect(void* container, int32_t index);
// Ordinal 9: the container's window.
void* TundraTabWindow(void* container);
// Ordinal 7: destroys the container's window with its pages and the container.
void TundraTabDestroy(void* container);
// The pages' count and the page of an index (not ordinals).
int32_t TundraTabPageCount(void* container);
void* TundraTabPage(void* container, int32_t index);
// The index of the current page, -1 when there is none (not an ordinal).
int32_t TundraTabCurrentPage(void* container);

// Ordinal 11: a data-bound dialog. Modal (modeless 0): runs it and returns its end
// code (-1 when it cannot be made). Modeless: returns its window (NULL when it
// cannot be made). A dialog without a procedure ends on OK (1) and Cancel (2).
intptr_t TundraBoundDialog(void* instance, const char* templateName, void* parent, void* procedure,
                           intptr_t parameter, int32_t modeless, int32_t reserved);

#ifdef __cplusplus
}
#endif
