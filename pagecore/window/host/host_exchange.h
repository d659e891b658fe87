// Host commands 997 (load the host's page) and 999 (hand the page back), the
// checksums they keep and the state of a walk over the host's pages.
#pragma once
#include <stdint.h>

#include "edit/host_exchange_plan.h"
#include "layout_rec.h"

// The checksum of the page as last exchanged with the host; a flush sends the
// page when it differs. Other commands add 1 to force the next flush.
uint32_t& HostExchangeCrc();
// The checksum of the page the last 997 loaded (plus 1 when host text was typed).
uint32_t& LoadedPageCrc();

// Command 997 with its request code: 4 a page for output only; 2 and -2
// template 0; 1 and -1 the page's template; -99 one step of a host page walk;
// any other code the host's page, else the page's template, else the default page.
int CgHostLoadPage(LAYOUT_REC* page, int32_t code, void* window);
// Command 999: sends the page when force is not 0 or it changed; frame, text and
// names too unless |force| > 1; a negative force records no undo snapshot and
// keeps the exchange checksum.
int CgHostFlushPage(LAYOUT_REC* page, int32_t force);

// The walk's batch state, set by the commands that start a walk (and cleared
// by them after it).
void HostBatchSetAttributeSource(const LAYOUT_REC* source, uint32_t partMask);
void HostBatchSetImportText(const uint16_t* text, void* keyboardLayout, int16_t charset);
void HostBatchSetSubtitles(const SubtitleRecord* records, int32_t count);
void HostBatchEndImport();
// Asks the host window to walk its pages (WM_COMMAND 888 with lParam 0 or 1);
// the host's answer.
int HostStartPageWalk(intptr_t lParam);
// The spell check over all pages of the host's job: the state word goes in and
// comes back out.
void CgSpellCheckAllPages(intptr_t first, intptr_t second, uint32_t* state);
