#include "CExportDlgBase.h"

#include "AfxGuiThread.h"
#include "CExportProgress.h"
#include "ExportDocumentImages.h"
#include "FileSystem.h"
#include "JobRules.h"
#include "PathHelpers.h"
#include "Shell.h"

#include <locale.h>
#include <cstdlib>
#include <stdlib.h>
#include <set>

std::atomic<BOOL> g_bKeepConverting{0};
CString g_strOpenFolder;

namespace {

const char kStatusConverting[] = "Converting";
const char kStatusDone[] = "Done";
const char kStatusFailed[] = "Failed";
const char kStatusStopping[] = "Stopping...";

// atof's reading of text (leading blanks, then the longest number; 0 when none), with '.' as the
// decimal point whatever the user's locale says.
double ReadNumber(const CString& text) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return cLocale ? strtod_l(text, nullptr, cLocale) : std::atof(text);
}

// True when value lies within 10..10000 (both allowed); NaN ("nan") does not.
bool IsSizeInRange(double value) {
    return value >= 10.0 && value <= 10000.0;
}

// Moves the "Current" bar along the pages of the document being exported (worker thread; each
// call runs on the dialog's thread).
class CPageProgress : public CExportProgress {
public:
    explicit CPageProgress(CProgressCtrl& bar) : m_bar(bar) {}
    void OnDocumentPages(int pageCount) override {
        m_bar.SetRange32(0, pageCount);
        m_bar.SetPos(0);
    }
    void OnPageDone(int pageNumber) override { m_bar.SetPos(pageNumber); }

private:
    CProgressCtrl& m_bar;
};

} // namespace

UINT ConvertThreadProc(LPVOID pParam) {
    static_cast<CExportDlgBase*>(pParam)->RunBatch();
    return 0;
}

void CExportDlgBase::OnExport() {
    // Export is disabled during a batch; the job lists must not change under the worker.
    if (m_bBatchRunning)
        return;
    g_bKeepConverting = 1;
    m_arrSrcFiles.RemoveAll();
    m_arrDstRoots.RemoveAll();
    m_arrJobRows.clear();

    const int nRows = m_listFiles.GetItemCount();
    if (nRows == 0) {
        ShowInformation("There're no PDF files in the list. Please select some first.", 0);
        return;
    }
    m_editOutput.GetWindowText(m_strOutputFolder);
    // Creates one missing level; an existing folder stays as it is.
    CreateDirectoryA(m_strOutputFolder, nullptr);
    if (!IsPathAccessible(m_strOutputFolder)) {
        ShowInformation("The output folder isn't exist.", 0);
        m_editOutput.SetFocus();
        return;
    }
    if (m_chkWidth.GetCheck() == BST_CHECKED) {
        CString text;
        m_editWidth.GetWindowText(text);
        if (!IsSizeInRange(ReadNumber(text))) {
            ShowInformation("The output width should between 10 and 10000.", 0);
            m_editWidth.SetFocus();
            return;
        }
    }
    if (m_chkHeight.GetCheck() == BST_CHECKED) {
        CString text;
        m_editHeight.GetWindowText(text);
        if (!IsSizeInRange(ReadNumber(text))) {
            ShowInformation("The output height should between 10 and 10000.", 0);
            m_editHeight.SetFocus();
            return;
        }
    }

    EnableControls(FALSE);
    // "Failed" marks of the last batch stay until now.
    for (int row = 0, nCount = m_listFiles.GetItemCount(); row < nCount; ++row)
        if (!m_listFiles.GetItemText(row, 1).IsEmpty())
            m_listFiles.SetItemText(row, 1, "");

    std::set<CString> takenRoots;
    for (int row = 0; row < nRows; ++row) {
        const CString path = m_listFiles.GetItemText(row, 0);
        const bool bSubFolder = m_chkCreateSubFolder.GetCheck() == BST_CHECKED;
        CString root;
        if (PrepareJob(m_strOutputFolder, path, bSubFolder, takenRoots, root) !=
            JobPreparation::Ready) {
            ShowInformation("Create sub directory failed.", 0);
            continue;
        }
        m_arrSrcFiles.Add(path);
        m_arrDstRoots.Add(root);
        m_arrJobRows.push_back(row);
    }

    m_bBatchRunning = TRUE;
    m_bStopping = FALSE;
    m_nConvertingJob = -1;
    if (!AfxBeginThread(ConvertThreadProc, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr)) {
        m_bBatchRunning = FALSE;
        ShowInformation("The conversion could not be started.", 0);
        EnableControls(TRUE);
    }
}

void CExportDlgBase::RunBatch() {
    const int nJobs = static_cast<int>(m_arrDstRoots.GetSize());
    // 32-bit range: batches beyond 65535 documents still show a true bar.
    m_progressTotal.SetRange32(0, nJobs);
    int nBegun = 0;
    for (int i = 0; i < nJobs; ++i) {
        if (!g_bKeepConverting)
            break;
        nBegun = i + 1;
        m_progressTotal.SetPos(i + 1); // counts documents begun
        const CString src = m_arrSrcFiles[i];
        const CString root = m_arrDstRoots[i];
        AfxCallOnGuiThread([&] {
            m_nConvertingJob = i;
            SetJobStatus(i, kStatusConverting);
        });
        m_progressCurrent.SetPos(0);
        CPageProgress progress(m_progressCurrent);
        const int result = ExportDocumentImages(src, root, &progress);
        AfxCallOnGuiThread([&] {
            m_nConvertingJob = -1;
            SetJobStatus(i, result == 0 ? kStatusDone : kStatusFailed);
        });
        if (i == 0)
            g_strOpenFolder = GetPathDirectory(root);
    }

    // Read before the dialog turns idle: a new batch may start as soon as it is.
    const CString folder = g_strOpenFolder;
    bool bOpen = false;
    HWND hOwner = nullptr;
    AfxCallOnGuiThread([&] {
        // Only begun jobs carry marks. "Failed" stays until the next Export, so the user sees
        // which documents failed.
        for (int k = 0; k < nBegun; ++k) {
            const int row = FindJobRow(k);
            if (row >= 0 && m_listFiles.GetItemText(row, 1) != kStatusFailed)
                m_listFiles.SetItemText(row, 1, "");
        }
        m_progressTotal.SetPos(0);
        m_progressCurrent.SetPos(0);
        EnableControls(TRUE);
        m_bBatchRunning = FALSE;
        // A closing dialog does not open the folder, nor does a process that converted nothing.
        bOpen = !m_bStopping && !folder.IsEmpty();
        if (CWnd* pMain = AfxGetMainWnd())
            hOwner = pMain->GetSafeHwnd();
    });
    if (bOpen)
        ShellExecuteA(hOwner, "open", folder, nullptr, nullptr, SW_SHOWNORMAL);
}

int CExportDlgBase::FindJobRow(int nJob) const {
    const CString& path = m_arrSrcFiles[nJob];
    const int nRows = m_listFiles.GetItemCount();
    const int row = m_arrJobRows[static_cast<size_t>(nJob)];
    if (row < nRows && m_listFiles.GetItemText(row, 0) == path)
        return row;
    // The File menu stays usable during a batch, so rows may have moved; paths are listed once.
    for (int r = 0; r < nRows; ++r)
        if (m_listFiles.GetItemText(r, 0) == path)
            return r;
    return -1;
}

void CExportDlgBase::SetJobStatus(int nJob, LPCSTR text) {
    const int row = FindJobRow(nJob);
    if (row >= 0)
        m_listFiles.SetItemText(row, 1, text);
}

void CExportDlgBase::StopBatchAndWait() {
    if (!m_bBatchRunning || m_bStopping)
        return;
    m_bStopping = TRUE;
    g_bKeepConverting = 0;
    if (m_nConvertingJob >= 0)
        SetJobStatus(m_nConvertingJob, kStatusStopping);
    // Serves the worker's calls until its procedure has returned.
    AfxWaitForWorkerThreads(INFINITE);
}

void CExportDlgBase::OnCancel() {
    if (m_bStopping)
        return; // a close already waits for the worker
    if (m_bBatchRunning) {
        StopBatchAndWait();
        m_bStopping = FALSE;
    }
    CDialog::OnCancel();
}

INT_PTR CExportDlgBase::DoModal() {
    INT_PTR result = CDialog::DoModal();
    // The dialog ended some other way than OnCancel: the worker must still not outlive it.
    if (m_bBatchRunning) {
        m_bStopping = TRUE;
        g_bKeepConverting = 0;
    }
    AfxWaitForWorkerThreads(INFINITE);
    m_bStopping = FALSE;
    return result;
}
