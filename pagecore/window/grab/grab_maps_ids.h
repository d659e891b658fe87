// Control, command and string ids of the frame grab, the image filter dialog,
// the logo, texture and character maps, the NewsEdit pages and the layers
// dialog (their templates are in resources/grab_maps_layers.rc).
#pragma once

// Image filter dialog "Q_IMGFILTER": check boxes 2020-2036.
#define IDC_FILTER_FIRST 2020
#define IDC_FILTER_LAST 2036

// Frame grab dialog "FGDialog" and its preview.
#define IDC_FG_PREVIEW 1230
#define IDC_FG_FILTER 1413
#define IDC_FG_USE_FILTER 1414
#define IDC_FG_LIVE 8001
#define IDC_FG_STILL 8005
#define IDC_FG_SAVE_FILE 8006
#define IDC_FG_GRAB 8007
#define IDC_FG_SAVE_CLIPBOARD 8008
#define IDC_FG_SAVE_STORE 8009
#define IDC_FG_CROP 8010
#define IDC_FG_ALL_LIVE_TO_STILL 8012
#define FG_CMD_CHANNEL 869
#define FG_CMD_CLIPBOARD_STILL 886

// Logo map "Q_LOGOMAP": slot buttons 1051-1086; texture map "Q_TEXTUREMAP":
// 1351-1382, the name 1350, Define 1383, Delete 1384.
#define IDC_LOGO_FIRST 1051
#define LOGO_SLOTS 36
#define IDC_TEXTURE_NAME 1350
#define IDC_TEXTURE_FIRST 1351
#define TEXTURE_SLOTS 32
#define IDC_TEXTURE_DEFINE 1383
#define IDC_TEXTURE_DELETE 1384
#define LOGO_CMD_PLACE_FIRST 2900
#define LOGO_CMD_OTHER_FIRST 2924

// Character map "Q_CHARMAP": codes 32-255 on buttons 1700-1923, Backspace 1924.
#define IDC_CHAR_FIRST 1700
#define IDC_CHAR_CODE_OFFSET 1668
#define IDC_CHAR_BACKSPACE 1924

// NewsEdit pages: the lists 1420 (all names) and 1424 (a name table), the
// edit field 1426, Delete Item 1427, Append All 1428, the table chooser 1446;
// the tag list 2010, the form switch 29300, the tag refresh 29301.
#define IDC_NE_LIST 1420
#define IDC_NE_TABLE_LIST 1424
#define IDC_NE_EDIT 1426
#define IDC_NE_DELETE 1427
#define IDC_NE_APPEND 1428
#define IDC_NE_CHOOSER 1446
#define IDC_NE_TAGS 2010
#define NE_CMD_INSERT 1232
#define NE_CMD_ENTER 2986
#define NE_CMD_SWITCH 29300
#define NE_CMD_TAG_REFRESH 29301

// Layers dialog: layer buttons 29201-29210, form switches 29231-29233, Redraw 29235.
#define IDC_LAYER_FIRST 29201
#define IDC_LAYERS_FORM_FIRST 29231
#define IDC_LAYERS_REDRAW 29235

// Strings.
#define IDS_FRAME_GRAB 544
#define IDS_TAG_IN_USE 605
#define IDS_LOGO_EMPTY 2766
#define IDS_TEXTURE_EMPTY 2767
#define IDS_LOGO_UNDEFINE 2769
#define IDS_CREATE_WINDOW_2 2784
