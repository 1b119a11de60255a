/*
 * Supplies the dialog that the dialog tests run on: a resource script with dialog 9000 and its
 * menu 9001, and the message map that leads their notifications and commands to the handlers of
 * CTestDlg. RegisterTestTemplate has to run before such a dialog is created. The ids in the script
 * and the constants in the map must agree, or a control's events find no handler.
 */
#include "AfxTestDialog.h"

#include "AfxSeams.h"

#include <gtest/gtest.h>

void RegisterTestTemplate() {
    // A static is initialized once per process, so every test may call this and the script is
    // still added a single time. A failure is reported in the first test that calls and is not
    // tried again.
    static bool done = [] {
        std::string error;
        bool ok = AfxAddResourceScript(R"(
#define IDD_TEST 9000
9000 DIALOGEX 0, 0, 200, 120
STYLE DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CAPTION "Test"
MENU 9001
FONT 8, "Tahoma"
BEGIN
    CONTROL "&Name:", -1, "Static", SS_LEFT, 5, 5, 40, 8
    CONTROL "", 100, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 5, 100, 14
    CONTROL "Check", 101, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 25, 60, 10
    CONTROL "", 102, "ComboBox", CBS_DROPDOWNLIST | WS_TABSTOP, 70, 25, 80, 60
    CONTROL "", 103, "SysListView32", LVS_REPORT | WS_BORDER | WS_TABSTOP, 5, 40, 150, 50
    CONTROL "", 104, "msctls_progress32", PBS_SMOOTH, 5, 95, 150, 8
    CONTROL "OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 160, 5, 35, 14
    CONTROL "Hidden", 105, "Button", BS_PUSHBUTTON | NOT WS_VISIBLE | WS_DISABLED, 160, 25, 35, 14
END
9001 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Command", 40001
        MENUITEM SEPARATOR
        MENUITEM "&Grayed", 40002, GRAYED
    END
END
)",
                                       &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }();
    (void)done;
}

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
ON_EN_CHANGE(IDC_T_EDIT, &CTestDlg::OnEditChange)
ON_BN_CLICKED(IDC_T_CHECK, &CTestDlg::OnCheck)
ON_CBN_SELCHANGE(IDC_T_COMBO, &CTestDlg::OnComboChange)
ON_COMMAND(ID_T_COMMAND, &CTestDlg::OnMenuCommand)
END_MESSAGE_MAP()
