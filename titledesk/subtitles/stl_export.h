// The sequencer's subtitle export: one subtitle per page line of the job, in job
// order, with the event id as the subtitle group.
#pragma once
#include <stdint.h>

#include "subtitles/stl_writer.h"

enum { kStlPageTextChars = 260 };

// The page engine's text of a page (lines ending CR LF) into buffer; the count written.
typedef int32_t (*StlPageTextFn)(const void* page, char* buffer, int32_t size);

// Starts an export of the current job: the cursor at the first event's header line,
// the subtitle counter at 1.
void StlExportBegin(StlPageTextFn pageText);
// The export's GSI values, over fields set by StlInitGsiFields.
void StlExportDefaults(StlGsiFields* fields);
// The next subtitle of the job, or null at its end; the record is reused by every call.
StlSubtitleRecord* StlExportNextSubtitle();
// A page text as one subtitle text: the trailing break removed, each line break the
// pair 0x8A 0x8A. out holds 2 x kStlPageTextChars.
void StlSubtitleText(const char* pageText, char* out);
