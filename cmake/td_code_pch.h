// Precompiled into the win64 code that calls the platform: the platform's headers
// and the standard library's most used ones.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
