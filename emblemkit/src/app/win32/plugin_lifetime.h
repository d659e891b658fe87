// The paint application's process-wide start and end, run by the plug-in entry
// at its first attach and last detach (never under the loader lock): tablet
// input, the custom control libraries, the window property keys and the window
// classes.
#pragma once

// Counted: the first start loads, the last end unloads. Answers the count.
int PaintApplicationStart();
int PaintApplicationEnd();
