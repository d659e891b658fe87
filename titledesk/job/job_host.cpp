#include "job/job_host.h"
#include "job/job_operations.h"
#include "job/job_thumbnail.h"

static JobHost* s_host = nullptr;

void JobInstallHost(JobHost* host) { s_host = host; }
JobHost& Job() { return *s_host; }
bool JobHostInstalled() { return s_host != nullptr; }

JobBlock JobHost::ReduceImage(JobBlock image, int32_t width, int32_t height)
{
    return JobReduceImage(image, width, height);
}
