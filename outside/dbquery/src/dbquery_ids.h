// Control ids of the query library's dialogs.
#pragma once
#define DBQ_BIND_DIALOG 100
#define DBQ_PANE_DIALOG 101

// These run from 1001 and the next group from 1101, so no value is shared.
#define IDC_BIND_TAG 1001
#define IDC_BIND_KIND 1002
#define IDC_BIND_SOURCE 1003
#define IDC_BIND_ROW 1004
#define IDC_BIND_COLUMN 1005
#define IDC_BIND_PASSWORD 1006
#define IDC_BIND_TEST 1007
#define IDC_BIND_RESULT 1008

#define IDC_PANE_TAG 1101
#define IDC_PANE_KIND 1102
#define IDC_PANE_SOURCE 1103
#define IDC_PANE_ROW 1104
#define IDC_PANE_VALUE 1105
// Distinct from DBQ_PANE_FETCH in dbquery.h, the 0x8001 message to the parent.
#define IDC_PANE_FETCH 1106
