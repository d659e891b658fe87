// The program's one application object; the entry point is the class library's.
#include "app/win32/titler_app.h"

CTitlerApp theApp;
