// Resource ids of the paint plug-in.
#pragma once

#define IDS_SAVE_PROMPT 1800
#define IDS_DISPLAY_NAME 7010

// The plug-in's menu, accelerators and icon, handed to the bridge at attach.
#define IDR_PAINT_ACCELERATORS 30000
#define IDI_PAINT 30711
#define IDS_FORMAT_DOCUMENT 7100
