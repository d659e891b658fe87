#include "job/job_host.h"

static JobHost* s_host = nullptr;

void JobInstallHost(JobHost* host) { s_host = host; }
JobHost& Job() { return *s_host; }
