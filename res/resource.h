// Resource ids of Folinex: dialog templates, controls, menu commands, icon and bitmaps.
// Included by Folinex.rc (read by the GUI layer at run time) and by the dialogs' code.
#pragma once

#define IDD_ABOUTBOX 100
#define IDD_FOLINEX_DIALOG 102
#define IDR_MAINFRAME 128
#define IDR_MENU_MAIN 129
#define IDR_MENU_LIST 130
#define IDB_BANNER 133
#define IDB_ABOUT 135

#define IDC_STATIC -1
#define IDC_BTN_ADD_FILES 1000
#define IDC_LIST_FILES 1001
#define IDC_BTN_ADD_FOLDER 1002
#define IDC_BTN_REMOVE_ALL 1003
#define IDC_COMBO_FORMAT 1004
#define IDC_PROGRESS_TOTAL 1005
#define IDC_PROGRESS_CURRENT 1006
#define IDC_BTN_ABORT 1009
#define IDC_LINK 1010
#define IDC_CHK_CREATE_SUBFOLDER 1011
#define IDC_STATIC_NOTICE 1013
#define IDC_EDIT_OUTPUT 1019
#define IDC_BTN_BROWSE_OUTPUT 1020
#define IDC_CHK_WIDTH 1021
#define IDC_EDIT_WIDTH 1024
#define IDC_CHK_HEIGHT 1027
#define IDC_EDIT_HEIGHT 1028

#define ID_FILE_EXIT 32771
#define ID_HELP_ABOUT 32772
#define ID_FILE_ADD_FILES 32773
#define ID_FILE_ADD_FOLDER 32775
#define ID_FILE_REMOVE_ALL 32776
#define ID_LIST_REMOVE 32777
