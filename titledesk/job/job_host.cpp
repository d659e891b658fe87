#include "job/job_host.h"
#include "job/job_operations.h"
#include "job/job_thumbnail.h"

static JobHost* s_host = nullptr;

void JobInstallHost(JobHost* host) { s_host = host; }
JobHost& Job() { return *s_host; }
bool JobHostInstalled() { return s_host != nullptr; }

void JobPane::InsertLine(int direction, int kind, bool select) { JobAddLineToEvent(direction, kind, nullptr, select); }

CJobEvent* JobPane::PutEvent(const char* label, int32_t eventId, int32_t flags)
{
    return JobPutEvent(label, eventId, flags);
}

JobBlock JobHost::ReduceImage(JobBlock image, int32_t width, int32_t height)
{
    return JobReduceImage(image, width, height);
}
