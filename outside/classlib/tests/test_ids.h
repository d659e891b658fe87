// Resource ids of the test program and the fixture DLL.
#pragma once
#define IDD_PROGRAM 100
#define IDD_CHILD_PANEL 102
#define IDD_PARENT 103
#define IDD_SAME 200
#define IDC_EDIT1 1001
#define IDC_CHILD_BUTTON 1002
#define IDR_TESTMENU 128
#define ID_CMD_FIRST 32770
#define ID_CMD_SECOND 32771
#define ID_CMD_RANGE_A 32780
#define ID_CMD_RANGE_B 32781
#define ID_CMD_RANGE_C 32782
#define IDS_HELLO 1000
