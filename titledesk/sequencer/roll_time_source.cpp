#include "sequencer/roll_time_source.h"

namespace {
RollTimeSource* s_source = nullptr;
}

RollTimeSource* RollSharedTimeSource(bool create)
{
    if (!s_source && create)
        s_source = new RollTimeSource;
    return s_source;
}

void RollReleaseTimeSource()
{
    delete s_source;
    s_source = nullptr;
}
