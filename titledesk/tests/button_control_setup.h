// Tests whose windows hold the program's button control: the class library set up for
// this module and the control's library loaded and registered.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <classlib/afxwin.h>
#include "pushkit.h"

inline void SetUpButtonControlTests()
{
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    HMODULE pushkit = LoadLibraryA("pushkit.dll");
    ASSERT_NE(pushkit, nullptr);
    auto reg = reinterpret_cast<int(WINAPI*)(uint32_t)>(GetProcAddress(pushkit, "CCBtnRegister"));
    ASSERT_NE(reg, nullptr);
    reg(kPushkitVersion);
}
