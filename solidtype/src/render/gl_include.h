// GL and GLU headers for both platforms, and the calling convention of GLU callbacks.
#pragma once
#ifdef _WIN32
#include <windows.h>
#define SOLID_GLU_CALLBACK CALLBACK
#else
#define SOLID_GLU_CALLBACK
#endif
#include <GL/gl.h>
#include <GL/glu.h>

#ifdef _WIN32
using SolidTessFn = void(CALLBACK*)();
#else
using SolidTessFn = _GLUfuncptr;
#endif
