#pragma once
// A small dialog of its own for the layer's tests: one control of each kind and a menu.
#include "Afx.h"
#include "AfxResources.h"

#include <string>
#include <vector>

enum {
    IDD_TEST = 9000,
    IDR_TEST_MENU = 9001,
    IDC_T_EDIT = 100,
    IDC_T_CHECK = 101,
    IDC_T_COMBO = 102,
    IDC_T_LIST = 103,
    IDC_T_PROGRESS = 104,
    IDC_T_BUTTON = 105,
    ID_T_COMMAND = 40001,
};

// Registers the test template once (before the first dialog is made).
void RegisterTestTemplate();

class CTestDlg : public CDialog {
public:
    CTestDlg() : CDialog(IDD_TEST) {}
    CEdit m_edit;
    CButton m_check;
    CComboBox m_combo;
    CListCtrl m_list;
    CProgressCtrl m_progress;
    CButton m_btnOk;
    std::vector<std::string> m_events; // handlers run, in order
    int m_nHelp = 0;

    void WinHelp(DWORD_PTR, UINT) override { ++m_nHelp; }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_T_EDIT, m_edit);
        DDX_Control(pDX, IDC_T_CHECK, m_check);
        DDX_Control(pDX, IDC_T_COMBO, m_combo);
        DDX_Control(pDX, IDC_T_LIST, m_list);
        DDX_Control(pDX, IDC_T_PROGRESS, m_progress);
        DDX_Control(pDX, IDOK, m_btnOk);
    }
    void OnOK() override { m_events.push_back("OnOK"); }
    void OnCancel() override {
        m_events.push_back("OnCancel");
        CDialog::OnCancel();
    }
    void OnEditChange() {
        CString text;
        m_edit.GetWindowText(text);
        m_events.push_back("EN_CHANGE:" + text.str());
    }
    void OnCheck() { m_events.push_back("BN_CLICKED"); }
    void OnComboChange() { m_events.push_back("CBN_SELCHANGE"); }
    void OnMenuCommand() { m_events.push_back("ID_T_COMMAND"); }

    DECLARE_MESSAGE_MAP()
};
