#pragma once
// The probe's menu, icon and accelerator table all carry this id.
#define PROBE_RES_ID 1
#define PROBE_CMD_HELLO 40001
