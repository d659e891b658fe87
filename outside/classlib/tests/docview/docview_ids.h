// Resource ids of the document/view test program.
#pragma once
// Numbers the resources, commands and form controls used by the tests; the ID_AT_ commands each
// belong to one stop on the route from view to application.
#define IDR_MAINFRAME 128
#define IDR_FXTYPE 129
#define IDR_DOCTYPE 130
#define IDR_OTHERTYPE 131
#define IDR_DOCKEYS 140
#define ID_AT_VIEW 33001
#define ID_AT_DOC 33002
#define ID_AT_TEMPLATE 33003
#define ID_AT_CHILD 33004
#define ID_AT_FRAME 33005
#define ID_AT_APP 33006
#define ID_NO_HANDLER 33007
#define ID_EMPTY_HANDLER 33008
#define ID_DOC_KEY 33009
#define ID_TEMPLATE_KEY 33010
#define IDD_FORM 150
#define IDC_FORM_EDIT 1501
#define IDC_FORM_EDIT2 1502
