// Resource and command ids of the bar test program.
#pragma once
#define IDD_BUTTONS_BAR 200
#define IDD_PLAIN_BAR 201
#define IDB_TOOLS 300
#define IDC_NO_HANDLER 2001
#define IDC_EMPTY_HANDLER 2002
#define IDC_AUTO_CHECK 2003
#define IDC_BAR_TEXT 2004
#define ID_TOOL_PLAIN 2101
#define ID_TOOL_CHECKED 2102
#define ID_TOOL_NONE 2103
#define ID_BAR_A 2201
#define ID_BAR_B 2202
#define ID_BAR_C 2203
