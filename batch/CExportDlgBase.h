#pragma once
// The part of the main dialog that the export batch works on: the controls it reads and drives,
// the job lists and the Export command. The dialog (ui/CDodUzUzeDlg) derives from it and binds
// every control in its DoDataExchange; the batch code depends on this class only.
#include "Afx.h"

#include <atomic>

// The process-wide continue flag of a batch: 1 lets the batch go on, 0 stops it before the next
// document. Written on the dialog's thread, read by the worker.
extern std::atomic<BOOL> g_bKeepConverting;

class CExportDlgBase : public CDialog {
public:
    explicit CExportDlgBase(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
        : CDialog(nIDTemplate, pParentWnd) {}

    // Export (IDOK): checks the options, builds the job lists and starts the worker.
    // Dialog's thread.
    void OnExport();
    // TRUE: idle state; FALSE: running state. Dialog's thread or the worker.
    virtual void EnableControls(BOOL bEnable) = 0;

    CListCtrl m_listFiles;
    CProgressCtrl m_progressTotal;
    CProgressCtrl m_progressCurrent;
    CEdit m_editOutput;
    CEdit m_editWidth;
    CEdit m_editHeight;
    CButton m_chkWidth;
    CButton m_chkHeight;
    CButton m_chkCreateSubFolder;

    CStringArray m_arrSrcFiles; // input paths of the current batch, in list order
    CStringArray m_arrDstRoots; // output roots, entry k belonging to entry k of m_arrSrcFiles
    CString m_strOutputFolder;  // the output folder as read at the last export
};
