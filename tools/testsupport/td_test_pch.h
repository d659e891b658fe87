// Precompiled into every test program: the headers nearly every test source reads
// (in win64 the platform's, whose "near" and "far" are macros: tests avoid the names).
#pragma once
#ifdef _WIN32
#include <windows.h>
#endif
#include <gtest/gtest.h>
