#include "CExportDlgBase.h"

#include "AfxGuiThread.h"
#include "CWorkerPool.h"
#include "FileSystem.h"
#include "ImageFile.h"
#include "InstallLayout.h"
#include "JobRules.h"
#include "OutcomeText.h"
#include "PathHelpers.h"
#include "SettingsStore.h"
#include "Shell.h"
#include "WorkerWire.h"

#include <fcntl.h>
#include <locale.h>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <set>
#include <string>
#include <unistd.h>

std::atomic<BOOL> g_bKeepConverting{0};

namespace {

const char kStatusConverting[] = "Converting";
const char kStatusStopping[] = "Stopping...";
const char kStatusSubFolderFailed[] = "Failed: sub folder could not be created";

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

// The user's home folder, "" when unknown.
CString HomeFolder() {
    char home[MAX_PATH] = {0};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, home)))
        return CString();
    return CString(home);
}

// One document of the batch in a worker process, for the pool on the worker thread: moves the
// "Current" bar along its pages (each call runs on the dialog's thread) and keeps its outcome.
class CDocumentJob : public CWorkerPool::CClient {
public:
    CDocumentJob(CProgressCtrl& bar, const WorkerJob& job) : m_bar(bar), m_job(job) {}

    void Export(size_t, CExportProgress&, const std::function<void(const ImageRecord&)>&,
                ExportOutcome& outcome) override {
        // Only a worker program exports: this process is never forked.
        outcome.failure = DocumentFailure::ProcessEnded;
    }
    std::string JobPayload(size_t) override { return EncodeWorkerJob(m_job); }
    void OnPages(size_t, int pageCount) override {
        m_bar.SetRange32(0, pageCount);
        m_bar.SetPos(0);
    }
    void OnPageDone(size_t, int page) override { m_bar.SetPos(page); }
    void OnImage(size_t, const ImageRecord&) override {}
    void OnWorkerLine(size_t, const std::string& line) override {
        // The engine's diagnostics, where an export in this process would have written them.
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    void OnFinished(size_t, const ExportOutcome* outcome, const std::string& crash) override {
        m_bFinished = true;
        if (outcome) {
            m_outcome = *outcome;
        } else {
            m_outcome.failure = DocumentFailure::ProcessEnded;
            m_outcome.failureText = crash;
        }
    }

    // The document's outcome; stopped on request when its worker never began it.
    ExportOutcome Outcome() const {
        if (m_bFinished)
            return m_outcome;
        ExportOutcome stopped;
        stopped.failure = DocumentFailure::Aborted;
        stopped.failureText = "aborted";
        return stopped;
    }

private:
    CProgressCtrl& m_bar;
    WorkerJob m_job;
    bool m_bFinished = false;
    ExportOutcome m_outcome;
};

} // namespace

int DialogMemoryLimitMiB(const CString& text) {
    const std::string value = text.str();
    if (value.empty() || value.size() > 7 || value.find_first_not_of("0123456789") != std::string::npos)
        return kDefaultDialogMemoryMiB;
    return std::atoi(value.c_str());
}

CString ResolveTypedOutputFolder(const CString& text) {
    return ResolveOutputFolder(text, HomeFolder());
}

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
    // "~" and relative texts mean the home folder, not the process's current folder, which the
    // user cannot see. The field (and with it "LastOutput") keeps the text as typed; only the
    // folder used is resolved and normalised.
    CString typed;
    m_editOutput.GetWindowText(typed);
    m_strOutputFolder = ResolveTypedOutputFolder(typed);
    // Creates one missing level; an existing folder stays as it is.
    CreateDirectoryA(m_strOutputFolder, nullptr);
    const char* folderProblem = nullptr;
    switch (CheckOutputFolder(m_strOutputFolder)) {
    case OutputFolderState::Usable:
        break;
    case OutputFolderState::Missing:
        folderProblem = "The output folder isn't exist.";
        break;
    case OutputFolderState::NotAFolder:
        folderProblem = "The output folder is not a folder.";
        break;
    case OutputFolderState::NotWritable:
        folderProblem = "You don't have permission to write to the output folder.";
        break;
    }
    if (folderProblem) {
        ShowInformation(folderProblem, 0);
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
    // The marks and the title of the last batch stay until now.
    for (int row = 0, nCount = m_listFiles.GetItemCount(); row < nCount; ++row)
        if (!m_listFiles.GetItemText(row, 1).IsEmpty())
            SetRowStatus(row, "", "");
    if (m_strTitle.IsEmpty())
        GetWindowText(m_strTitle);
    SetWindowText(m_strTitle);
    m_nExported = 0;
    m_nFailed = 0;
    m_nAborted = 0;

    std::set<CString> takenRoots;
    for (int row = 0; row < nRows; ++row) {
        const CString path = m_listFiles.GetItemText(row, 0);
        const bool bSubFolder = m_chkCreateSubFolder.GetCheck() == BST_CHECKED;
        CString root;
        JobTarget target;
        std::string reason;
        if (PrepareJob(m_strOutputFolder, path, bSubFolder, takenRoots, root, &target, &reason) !=
            JobPreparation::Ready) {
            // Named, and marked on its row, so that it cannot pass for exported.
            ShowInformation("Create sub directory failed.\n\n" + target.strFolder, 0);
            SetRowStatus(row, kStatusSubFolderFailed,
                         "Its sub folder cannot be used: " + target.strFolder.str() + ": " +
                             reason);
            ++m_nFailed;
            continue;
        }
        m_arrSrcFiles.Add(path);
        m_arrDstRoots.Add(root);
        m_arrJobRows.push_back(row);
    }
    m_arrJobFailed.assign(m_arrJobRows.size(), false);

    m_nMaxMemoryMiB = DialogMemoryLimitMiB(ReadSetting(kMaxMemorySetting));
    if (m_strExportProgram.IsEmpty())
        m_strExportProgram = FindExportProgram(ExecutableFolder());
    m_stop.Reset();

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
    CString openFolder; // the first folder of this batch that received images
    for (int i = 0; i < nJobs; ++i) {
        if (!g_bKeepConverting)
            break;
        nBegun = i + 1;
        m_progressTotal.SetPos(i + 1); // counts documents begun
        const CString src = m_arrSrcFiles[i];
        const CString root = m_arrDstRoots[i];
        AfxCallOnGuiThread([&] {
            m_nConvertingJob = i;
            SetJobStatus(i, kStatusConverting, "");
        });
        m_progressCurrent.SetPos(0);
        const ExportOutcome outcome = ExportInWorker(src, root);
        AfxCallOnGuiThread([&] {
            m_nConvertingJob = -1;
            SetJobStatus(i, OutcomeStatus(outcome).c_str(), OutcomeFullText(outcome));
            // A document done with problems counts as exported; its mark stays all the same.
            switch (BatchCountOf(outcome)) {
            case BatchCount::Exported:
                ++m_nExported;
                break;
            case BatchCount::Aborted:
                ++m_nAborted;
                break;
            case BatchCount::Failed:
                ++m_nFailed;
                break;
            }
            if (!outcome.IsClean())
                m_arrJobFailed[static_cast<size_t>(i)] = true;
        });
        if (openFolder.IsEmpty() && outcome.WrittenCount() > 0)
            openFolder = GetPathDirectory(root);
    }

    bool bOpen = false;
    HWND hOwner = nullptr;
    AfxCallOnGuiThread([&] {
        // Only begun jobs carry marks. Failure and abort marks stay until the next Export, so
        // the user sees which documents did not export.
        for (int k = 0; k < nBegun; ++k) {
            const int row = FindJobRow(k);
            if (row >= 0 && !m_arrJobFailed[static_cast<size_t>(k)])
                m_listFiles.SetItemText(row, 1, "");
        }
        m_progressTotal.SetPos(0);
        m_progressCurrent.SetPos(0);
        if (m_nFailed > 0 || m_nAborted > 0)
            SetWindowText(
                BatchTitle(m_strTitle.str(), m_nExported, m_nFailed, m_nAborted).c_str());
        EnableControls(TRUE);
        m_bBatchRunning = FALSE;
        // A closing dialog does not open the folder, nor does a batch that wrote no image.
        bOpen = !m_bStopping && !openFolder.IsEmpty();
        if (CWnd* pMain = AfxGetMainWnd())
            hOwner = pMain->GetSafeHwnd();
    });
    if (bOpen)
        ShellExecuteA(hOwner, "open", openFolder, nullptr, nullptr, SW_SHOWNORMAL);
}

ExportOutcome CExportDlgBase::ExportInWorker(const CString& src, const CString& root) {
    if (m_strExportProgram.IsEmpty()) {
        // Never an export in this process: an engine crash would take the dialog with it.
        ExportOutcome outcome;
        outcome.failure = DocumentFailure::ProcessEnded;
        outcome.failureText =
            "cannot start an export process: folinex-export is not installed beside the dialog";
        return outcome;
    }
    // The job's options as folinex-export's defaults fill them, so the files are the ones it
    // writes.
    WorkerJob job;
    job.input = src.str();
    job.root = root.str();
    job.options.outputFolder = m_strOutputFolder.str();
    CDocumentJob document(m_progressCurrent, job);
    CWorkerPool::Limits limits;
    limits.maxMemoryBytes = static_cast<int64_t>(m_nMaxMemoryMiB) << 20;
    CWorkerPool pool(document, 1, m_stop, limits);
    pool.SetWorkerProgram(m_strExportProgram.str());
    pool.Run(1);
    const ExportOutcome outcome = document.Outcome();
    if (outcome.failure == DocumentFailure::Aborted ||
        outcome.failure == DocumentFailure::MemoryLimit ||
        outcome.failure == DocumentFailure::ProcessEnded ||
        outcome.failure == DocumentFailure::EngineCrash) {
        // A process killed while it replaced a file, on a file system without unnamed files,
        // left a hidden temporary beside the root: no partial file stays.
        const std::string path = root.str();
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ImageFile::RemoveLeftTemporaries(fd, path.substr(slash + 1));
            close(fd);
        }
    }
    return outcome;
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

void CExportDlgBase::SetRowStatus(int row, LPCSTR status, const std::string& detail) {
    m_listFiles.SetItemText(row, 1, status);
    const CString path = m_listFiles.GetItemText(row, 0);
    // The column may cut the status short: the tooltip has it whole, then the account.
    m_listFiles.SetItemToolTip(row, detail.empty()
                                        ? path
                                        : path + "\n\n" + status + "\n" + detail.c_str());
}

void CExportDlgBase::SetJobStatus(int nJob, LPCSTR status, const std::string& detail) {
    const int row = FindJobRow(nJob);
    if (row >= 0)
        SetRowStatus(row, status, detail);
}

void CExportDlgBase::RequestStop() {
    if (!m_bBatchRunning)
        return;
    g_bKeepConverting = 0;
    m_stop.Request();
    if (m_nConvertingJob >= 0)
        SetJobStatus(m_nConvertingJob, kStatusStopping, "");
}

void CExportDlgBase::StopBatchAndWait() {
    if (!m_bBatchRunning || m_bStopping)
        return;
    m_bStopping = TRUE;
    RequestStop();
    // Serves the worker's calls until its procedure has returned.
    AfxWaitForWorkerThreads(INFINITE);
}

void CExportDlgBase::EnableControls(BOOL bEnable) {
    m_chkCreateSubFolder.EnableWindow(bEnable);
    m_editOutput.EnableWindow(bEnable);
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
        m_stop.Request();
    }
    AfxWaitForWorkerThreads(INFINITE);
    m_bStopping = FALSE;
    return result;
}
