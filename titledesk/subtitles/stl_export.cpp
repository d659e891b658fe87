// The walk of the subtitle export over the job model.
#include "subtitles/stl_export.h"

#include <string.h>
#include <time.h>

#include "job/job_event.h"
#include "job/job_host.h"
#include "timecode/timecode.h"

namespace {

StlPageTextFn g_pageText = nullptr;
CJobEvent* g_event = nullptr;    // the event of the cursor
CJobAction* g_cursor = nullptr;  // the line last exported (or passed over)
int32_t g_counter = 1;
StlSubtitleRecord g_record;

void putText(char* field, int width, const char* text, size_t count)
{
    memset(field, ' ', size_t(width));
    memcpy(field, text, count < size_t(width) ? count : size_t(width));
}

// The next page line of the job with its page in memory. DVE and switcher lines have
// no page text; a line without its page would make the engine answer the text of
// its own current page; an event without such lines is passed over.
CJobAction* nextPageLine()
{
    while (g_event) {
        CJobAction* line = g_event->FindNextContentAction(g_cursor);
        if (!line) {
            g_event = g_event->m_next;
            g_cursor = nullptr;
            if (g_event)
                Job().ProgressStep();
            continue;
        }
        g_cursor = line;
        if (line->PageForEngine())
            return line;
    }
    return nullptr;
}

}  // namespace

void StlExportBegin(StlPageTextFn pageText)
{
    g_pageText = pageText;
    g_event = Job().FirstEvent();
    g_cursor = g_event ? g_event->m_firstLine : nullptr;
    g_counter = 1;
}

void StlExportDefaults(StlGsiFields* g)
{
    static const char kTitle[] = "Velmora Subtitle File";
    const size_t title = strnlen(kTitle, 22);
    g->CPN = 437;
    g->frameRate = TimecodeGetFrameRate();
    g->CCT = 3;
    g->LC = 9;
    putText(g->OPT, kGsiTitleChars, kTitle, title);
    putText(g->TPT, kGsiTitleChars, kTitle, title);
    putText(g->TET, kGsiTitleChars, kTitle, title);
    putText(g->OET, kGsiTitleChars, kTitle, 2);
    const time_t now = time(nullptr);
    struct tm today = {};
#ifdef _WIN32
    localtime_s(&today, &now);
#else
    localtime_r(&now, &today);
#endif
    g->CD[0] = g->RD[0] = today.tm_year + 1900;
    g->CD[1] = g->RD[1] = today.tm_mon + 1;
    g->CD[2] = g->RD[2] = today.tm_mday;
    g->RN = 99;
    g->TCS = 1;
    const int32_t start[4] = {0, 0, 0, 0}, firstCue[4] = {1, 10, 2, 10};
    memcpy(g->TCP, start, sizeof start);
    memcpy(g->TCF, firstCue, sizeof firstCue);
    memset(g->CO, ' ', sizeof g->CO);
    memcpy(g->PUB, "TD", 2);                   // publisher
    memcpy(g->PUB + kGsiTitleChars, "TD", 2);  // editor's name
}

void StlSubtitleText(const char* text, char* out)
{
    size_t n = strnlen(text, kStlPageTextChars - 1);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n'))
        --n;
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        else if (text[i] != '\n') {
            out[o++] = text[i];
            continue;
        }
        out[o++] = char(kStlLineBreak);
        out[o++] = char(kStlLineBreak);
    }
    out[o] = 0;
}

StlSubtitleRecord* StlExportNextSubtitle()
{
    CJobAction* line = nextPageLine();
    if (!line)
        return nullptr;
    Job().ProgressStep();
    char text[kStlPageTextChars] = {};
    const int32_t got = g_pageText ? g_pageText(line->PageForEngine(), text, kStlPageTextChars) : 0;
    text[got > 0 && got < kStlPageTextChars ? got : got <= 0 ? 0 : kStlPageTextChars - 1] = 0;
    StlSubtitleText(text, g_record.text);
    g_record.SGN = g_event->m_id;
    g_record.EBN = 255;
    g_record.SN = g_counter++;
    return &g_record;
}
