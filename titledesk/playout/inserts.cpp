// An event's logo and DVE inserts, run before each line is cued or taken, and the
// line monitors: captions and the picture handed to a monitor control.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "playout/playout.h"

namespace {

CJobAction* HeaderOf(const CJobAction* line)
{
    CJobEvent* e = line ? line->m_event : nullptr;
    return e ? e->m_firstLine : nullptr;
}

}  // namespace

int CJobRunPanel::RunLogoInsert(CJobAction* line)
{
    CJobAction* header = HeaderOf(line);
    if (!header)
        return 0;
    const PlayoutInsert insert = Playout().HeaderInsert(header);
    if (insert.logoData && PlayoutCellValue(header, 27, 0) == 2 && insert.reference) {
        Playout().EffectsCommand(kFxInsertMode, 0);
        // 0, the reference, and the four placement words the effects component fills.
        int32_t block[6] = {0, int32_t(insert.reference), 0, 0, 0, 0};
        Playout().EffectsCommand(kFxInsertData, intptr_t(Playout().LineInsertWord(line)));
        Playout().EffectsCommand(kFxInsertBlock, reinterpret_cast<intptr_t>(block));
        Playout().Jrx(24, reinterpret_cast<intptr_t>(block + 2), intptr_t(insert.logoData));
        return 1;
    }
    Playout().Jrx(24, 0, 0);
    return 0;
}

int CJobRunPanel::RunDveInsert(CJobAction* line)
{
    CJobAction* header = HeaderOf(line);
    if (header && Playout().HeaderInsert(header).reference && PlayoutCellValue(header, 27, 0) == 1) {
        CJobAction* saved = CallbackTargetLine;
        CallbackTargetLine = header;
        Playout().EffectsCommand(kFxInsertMode, 1);
        if (!Playout().EffectsCommand(kEngineLoadFromHost, 0))
            Playout().MainWindowCommand(kEngineLoadFromHost, 0);
        CallbackTargetLine = saved;
        return 1;
    }
    Playout().EffectsCommand(kFxInsertMode, 0);
    return 0;
}

void JobLineCaption(char* text, CJobAction* line)
{
    text[0] = 0;
    if (!line)
        return;
    if (Playout().OemFlags() & 0x20) {
        CJobAction* named = line->m_lineNumber == 1 && line->m_next ? line->m_next : line;
        char path[260];
        int exists = 0;
        Job().OnlineFileNeedsUpdate(named, path, &exists);
        path[259] = 0;
        const char* slash = strrchr(path, '\\');
        snprintf(text, 260, "%s ", slash ? slash + 1 : path);
    } else {
        char number[16];
        JobLineNumberText(number, line);
        snprintf(text, 260, "%s  ", number);
    }
    for (char* p = text; *p; ++p)
        *p = char(toupper(static_cast<unsigned char>(*p)));
}

void PlayoutShowLinePicture(int control, CJobAction* line)
{
    PlayoutHost& h = Playout();
    void* bitmap = line->m_bitmap;
    if (!bitmap && line->m_image)
        bitmap = h.MakeThumbnail(line);
    if (bitmap) {
        // The control owns the bitmap from now on; the next showing makes a new one.
        h.MonitorPicture(control, bitmap);
        line->m_bitmap = nullptr;
    } else if (line->m_kind == 13) {
        h.MonitorPicture(control, nullptr);
    }
}

void CJobRunPanel::UpdatePreviewMonitors(CJobAction* line, int mode)
{
    if (!line)
        return;
    PlayoutHost& h = Playout();
    char caption[260];
    JobLineCaption(caption, line);
    CJobRunPanel* panel = g_jobRunPanel;
    if (panel && g_armed && panel->liveUpdate && mode >= 2 && mode <= 5 && h.MonitorExists(kPanelPreviewMonitor)) {
        PlayoutShowLinePicture(kPanelPreviewMonitor, line);
        h.MonitorCaption(kPanelPreviewMonitor, caption);
    }
    const int id = kChannelPreviewMonitor + PlayoutChannelIndex(line);
    if (h.ChannelBarExists() && h.MonitorExists(id)) {
        PlayoutShowLinePicture(id, line);
        h.MonitorCaption(id, caption);
    }
}
