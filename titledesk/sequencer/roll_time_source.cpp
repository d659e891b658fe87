/*
 * Keeps one shared CReaderTimeSource, made on request and recreatable after its release.
 */
#include "sequencer/roll_time_source.h"

CTimeSource* RollSharedTimeSource(bool create)
{
    if (!g_runTimeSource && create)
        g_runTimeSource = new CReaderTimeSource;
    return g_runTimeSource;
}

void RollReleaseTimeSource()
{
    delete g_runTimeSource;
    g_runTimeSource = nullptr;
}
