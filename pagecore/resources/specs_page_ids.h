// Control ids of the view page, its dialogs, the font browser and the tab stops
// dialog (shared by the templates and the procedures).
#pragma once

// "CGGeneralSpecs": the seven marker switches in MarkerFlags bit order, then the grid.
#define GS_TAB_STOPS 1461
#define GS_SAFE_TITLE 1462
#define GS_BASELINE_MARK 1463
#define GS_HORZ_CENTRE 1464
#define GS_VERT_CENTRE 1465
#define GS_NQL_TAGS 1466
#define GS_MARKER_BIT6 1442
#define GS_SCREEN_GRID 1467
#define GS_LAYER 1468
#define GS_PAGE 1469
#define GS_PAGE_COUNT 1470
#define GS_BASELINE 1471
#define GS_LEFT_EDGE 1472
#define GS_ZOOM 1473
#define GS_SHOW_RGB 1474
#define GS_SHOW_ALPHA 1475
#define GS_EDIT_SAFE_TITLE 1476
#define GS_EDIT_TABS 1477

// "Q_EDITSTA": the edge buttons, the one positioner, the reset button.
#define STA_LEFT 1001
#define STA_TOP 1002
#define STA_BOTTOM 1003
#define STA_RIGHT 1004
#define STA_VALUE 1425
#define STA_RESET 1105

// "Q_UPDATEJOB".
#define UJ_APPROVE_ALL 1217
#define UJ_BACKGROUND 1203
#define UJ_TEXT_STYLES 1204
#define UJ_DRAW_STYLES 1205
#define UJ_TAB_STOPS 1105

// "Q_FONTBROWSE".
#define FB_SAMPLE_FIRST 1001
#define FB_NAME_FIRST 1006
#define FB_SCROLL 1035
#define FB_ROWS 5

// "Q_EDITTABS".
#define ET_TAB_FIRST 1001
#define ET_TAB_LAST_BUTTON 1010
#define ET_TAB_LAST 1016
#define ET_POSITION 1425
#define ET_POSITION_EDIT 1426
#define ET_POSITION_BAR 1427
#define ET_ALIGN_RIGHT 1430
#define ET_ALIGN_CENTRE 1431
#define ET_ALIGN_LEFT 1432
#define ET_RESET 1105
#define ET_APPLY 1217

// Strings.
#define STR_PAGE_OF 532
