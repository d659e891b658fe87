// The program's parts that the shell's settings, start-up and shutdown reach: the
// main frame's job list strip (bar 502) and the playout's run clock. The strip is
// null until the frame has made it.
#pragma once
#include "job/job_host.h"

class CJobList;

JobListStrip* ProgramJobStrip();
CJobList* ProgramJobList();
// Destroys the run clock when one exists.
void ReleaseRunClock();
