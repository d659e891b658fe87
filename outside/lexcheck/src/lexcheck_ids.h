// Control ids of the spelling layer's dialogs.
#pragma once
#define LEX_DLG_CHECK 100
#define LEX_DLG_LISTS 101
#define LEX_LABEL 1001
#define LEX_WORD 1002
#define LEX_SUGGESTIONS 1003
#define LEX_EDIT 1004
// Commands from 1010 to 1014 end the question dialog: checkProc turns each into a reply kind, with
// IDOK as Change and IDCANCEL as Stop.
#define LEX_CHANGE 1010
#define LEX_IGNORE 1011
#define LEX_IGNORE_ALL 1012
#define LEX_ADD 1013
#define LEX_STOP 1014
#define LEX_LISTS 1020
#define LEX_LIST_PATH 1021
#define LEX_LIST_ADD 1022
#define LEX_LIST_REMOVE 1023
#define LEX_USER_WORDS 1024
#define LEX_USER_DELETE 1025
