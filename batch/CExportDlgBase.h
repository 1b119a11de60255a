#pragma once
// The part of the main dialog that the export batch works on: the controls it reads and drives,
// the job lists, the Export command and the conversion worker. The dialog (ui/CDodUzUzeDlg)
// derives from it and binds every control in its DoDataExchange; the batch code depends on this
// class only.
#include "Afx.h"
#include "CStopFlag.h"
#include "ExportOutcome.h"

#include <atomic>
#include <string>
#include <vector>

// The process-wide continue flag of a batch: 1 lets the batch go on, 0 stops it before the next
// document. Written on the dialog's thread, read by the worker.
extern std::atomic<BOOL> g_bKeepConverting;

// The conversion worker's thread procedure (started by OnExport); pParam is the
// CExportDlgBase. Runs the dialog's job and always returns 0.
UINT ConvertThreadProc(LPVOID pParam);

// The settings key of the memory a document's export process may hold, in MiB ("0": no limit);
// a missing or unreadable value means kDefaultDialogMemoryMiB. Abort is the dialog's time limit.
constexpr char kMaxMemorySetting[] = "MaxMemoryMiB";
// Half of a desktop of 4 GiB: a document that takes more fails ("out of memory") and the desktop
// stays usable.
constexpr int kDefaultDialogMemoryMiB = 2048;
// The limit that the text of kMaxMemorySetting gives: digits only, else the default.
int DialogMemoryLimitMiB(const CString& text);

// The folder that a typed output folder text names: ResolveOutputFolder against the user's home
// folder ("~" and relative texts below it). Does not touch the file system.
CString ResolveTypedOutputFolder(const CString& text);

class CExportDlgBase : public CDialog {
public:
    explicit CExportDlgBase(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
        : CDialog(nIDTemplate, pParentWnd) {}

    // Export (IDOK): resolves the typed output folder (ResolveOutputFolder against the home
    // folder; the field keeps the text as typed), checks the options, builds the job lists and
    // starts the worker. Does nothing while a batch runs. Dialog's thread.
    void OnExport();
    // TRUE: idle state; FALSE: running state. Switches the output folder and the sub-folder box
    // held here; a dialog that holds more controls switches them in its override, which calls
    // this one. Called on the dialog's thread.
    virtual void EnableControls(BOOL bEnable);

    // Escape, the close box and WM_CLOSE. During a batch: stops it (inside the current document),
    // shows "Stopping..." for it and waits for the worker while serving its calls, then closes.
    // A second close while that wait lasts is ignored. Dialog's thread.
    void OnCancel() override;
    // Runs the dialog; when it returns, no worker started by it runs any more.
    INT_PTR DoModal() override;

    // True from the start of a worker until its end of batch. Dialog's thread.
    BOOL IsBatchRunning() const { return m_bBatchRunning; }

    CListCtrl m_listFiles;
    CProgressCtrl m_progressTotal;
    CProgressCtrl m_progressCurrent;
    CEdit m_editOutput;
    CEdit m_editWidth;
    CEdit m_editHeight;
    CButton m_chkWidth;
    CButton m_chkHeight;
    CButton m_chkCreateSubFolder;

    CStringArray m_arrSrcFiles;    // input paths of the current batch, in list order
    CStringArray m_arrDstRoots;    // output roots, entry k belonging to entry k of m_arrSrcFiles
    std::vector<int> m_arrJobRows; // list row that entry k came from
    CString m_strOutputFolder;     // the output folder used by the last export, resolved
    // The export program each document runs in; empty: found beside the dialog at the next
    // Export (FindExportProgram). A test sets a stand-in.
    CString m_strExportProgram;

protected:
    // Asks a running batch to stop: no further document is begun, and the current one's export
    // process stops at its next abort check, or is killed a second later (its row shows
    // "Stopping..." until the worker marks it). Returns at once; nothing happens when no batch
    // runs. Dialog's thread.
    void RequestStop();
    // RequestStop, then waits for the worker, serving its calls meanwhile. Returns at once when no
    // batch runs. Dialog's thread.
    void StopBatchAndWait();

private:
    friend UINT ConvertThreadProc(LPVOID pParam);
    // The worker's body (worker thread): the job, then the end of the batch.
    void RunBatch();
    // Exports one document in an export process (worker thread) and returns its outcome; the
    // process is ended within a second and a half of a stop (m_stop).
    ExportOutcome ExportInWorker(const CString& src, const CString& root);
    // The row that job nJob came from; found again by its path when the list changed under the
    // batch; -1 when the path is no longer listed. Dialog's thread.
    int FindJobRow(int nJob) const;
    // Status column of row and its tooltip: the row's path, then status and detail when detail
    // is not empty.
    // Dialog's thread.
    void SetRowStatus(int row, LPCSTR status, const std::string& detail);
    // SetRowStatus on job nJob's row (if still listed). Dialog's thread.
    void SetJobStatus(int nJob, LPCSTR status, const std::string& detail);

    // Dialog's thread only (the worker reaches them through calls run there):
    BOOL m_bBatchRunning = FALSE;
    BOOL m_bStopping = FALSE;  // a close waits for the worker
    int m_nConvertingJob = -1; // the job being exported, -1 between documents
    int m_nExported = 0;       // documents of this batch exported (done, or with problems)
    int m_nFailed = 0;         // documents of this batch that failed or were dropped
    int m_nAborted = 0;        // documents of this batch stopped on request inside
    int m_nMaxMemoryMiB = kDefaultDialogMemoryMiB; // of this batch's export processes
    CStopFlag m_stop;          // Abort and close: asked on the dialog's thread, read by the pool
    CString m_strTitle;        // the window's own title, without a batch's counts
    // Per job of the batch: its export was not clean, so its mark stays after the batch.
    std::vector<bool> m_arrJobFailed;
};
