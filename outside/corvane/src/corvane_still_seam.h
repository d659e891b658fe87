// The move of a finished temporary file over its destination: the C library's
// rename until the DLL installs the platform's replacing move.
#pragma once

// 0 when from now stands at to (a file already at to replaced).
typedef int (*CorvaneMoveOverFn)(const char* from, const char* to);
void CorvaneSetMoveOver(CorvaneMoveOverFn moveOver);
