// The program's parts that the frame brings together: the job model's host, the
// playout's host and the makers of the bars whose classes are in the program. The
// program installs them once before its frame is made; the frame's tests install
// them when they test the program's own bars.
#pragma once

class CJobList;

void InstallProgramParts();
// The bar makers alone (the job list strip, bar 502).
void RegisterProgramBarMakers();
