#pragma once
// The About box (template 100). For now a plain box showing the template as it is.
#include "Afx.h"
#include "resource.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
};
