// Resource ids of the paint plug-in.
#pragma once

#define IDS_SAVE_PROMPT 1800
#define IDS_DISPLAY_NAME 7010
