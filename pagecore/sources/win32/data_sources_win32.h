// The data-source worker and the engine window's seams to it.
#pragma once
#include <stdint.h>

#include "data_sources.h"

// The engine's one worker context.
QueryThreadContext* CgQueryContext();
// The window that receives the worker's change notices (WM_COMMAND 2886): the
// engine's panel window, set by the engine window.
void DataSourceSetNoticeWindow(void* window);
void* DataSourceNoticeWindow();
// The worker's timer: first due after dueMs, then every periodMs (5,000 and
// 1,000; tests shorten them). Read when a worker starts.
void QueryThreadSetTiming(int32_t dueMs, int32_t periodMs);

// Creates the three events and the worker (below normal priority); 0 on failure.
int StartQueryThread(QueryThreadContext* context);
// Signals quit, waits for the worker without limit, closes its handles.
void StopQueryThread(QueryThreadContext* context);
void QueryThreadProc(QueryThreadContext* context);

// After a page was loaded into the current page (its data sources closed
// before the load): opens its data sources; with at least one, a poll without
// notices, the run event signalled and the pause event reset; else pause.
void DataSourcesAfterPageLoad(QueryThreadContext* context, LAYOUT_REC* page);
