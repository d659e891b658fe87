// classlib: the application class library (umbrella header).
#pragma once
#include "classlib/afxcore.h"
#include "classlib/afxwin.h"
#include "classlib/afxext.h"
#include "classlib/afxbars.h"
#include "classlib/afxole.h"
