// The probe's run clock: one made after a successful start-up, counted when destroyed.
#pragma once

void StartProbeClock();
int ProbeClocksReleased();
bool ProbeClockLeft();
