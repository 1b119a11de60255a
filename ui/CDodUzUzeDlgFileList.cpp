// The file-list commands of the main dialog: Add Files, Add Folder, Remove All and Remove (the
// selected rows), files and folders dropped onto the dialog, and those named on the command line.
#include "CDodUzUzeDlg.h"

#include "CFileFind.h"
#include "JobRules.h"
#include "PathHelpers.h"
#include "SettingsStore.h"

#include <algorithm>
#include <climits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Room for 1024 names of up to 1024 bytes each with their terminators, and the final one.
const DWORD kSelectionCapacity = 1024 * 1025 + 1;

bool IsFolder(LPCSTR path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(LPCSTR path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

CString CurrentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? CString(buffer) : CString("/");
}
} // namespace

void AddFileToList(CListCtrl& list, LPCSTR path) {
    if (path)
        AddFilesToList(list, {CString(path)});
}

void AddFilesToList(CListCtrl& list, const std::vector<CString>& paths) {
    // Names are case-sensitive here: only the same path, compared exactly once made absolute and
    // cleaned of "." and "..", is refused. The rows are read once, not once per path.
    if (paths.empty())
        return;
    const CString current = CurrentFolder();
    std::set<CString> listed;
    for (int row = 0, n = list.GetItemCount(); row < n; ++row)
        listed.insert(NormalizePath(list.GetItemText(row, 0), current));
    for (const CString& path : paths) {
        const CString normal = NormalizePath(path, current);
        if (!listed.insert(normal).second)
            continue;
        LVITEMA item;
        item.mask = LVIF_TEXT;
        item.iItem = 0;
        item.pszText = const_cast<LPSTR>(normal.GetString());
        list.InsertItem(&item);
        // The text may be elided in the middle; the tooltip shows it whole.
        list.SetItemToolTip(0, normal);
    }
}

void CDodUzUzeDlg::AddFolderFiles(CString folder) {
    CFileFind finder;
    std::vector<CString> paths;
    BOOL more = finder.FindFile(folder + "*.pdf");
    while (more) {
        more = finder.FindNextFile();
        paths.push_back(finder.GetFilePath());
    }
    finder.Close();
    // The file system's order is arbitrary; by name, the batch runs in a predictable order.
    std::sort(paths.begin(), paths.end());
    AddFilesToList(m_listFiles, paths);
}

void CDodUzUzeDlg::OnAddFiles() {
    CFileDialog dlg(TRUE, nullptr, nullptr,
                    OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST |
                        OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING,
                    "PDF Files (*.pdf)|*.pdf||", this, 0, TRUE);
    std::vector<char> selection(kSelectionCapacity, '\0');
    dlg.m_ofn.lpstrFile = selection.data();
    dlg.m_ofn.nMaxFile = kSelectionCapacity;
    if (dlg.DoModal() != IDOK)
        return;
    std::vector<CString> paths;
    POSITION pos = dlg.GetStartPosition();
    while (pos)
        paths.push_back(dlg.GetNextPathName(pos));
    AddFilesToList(m_listFiles, paths);
}

void CDodUzUzeDlg::OnAddFolder() {
    CString start = ReadSetting("LastInput");
    CString folder = BrowseForFolder(GetSafeHwnd(), "Select input folder", start);
    if (folder.IsEmpty())
        return;
    WriteSetting("LastInput", folder);
    AddFolderFiles(folder);
}

void CDodUzUzeDlg::OnRemoveAll() {
    m_listFiles.DeleteAllItems();
}

void CDodUzUzeDlg::OnRemoveSelected() {
    // From the last row up, so that the rows still to remove keep their index.
    std::vector<int> rows;
    for (int row = m_listFiles.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_listFiles.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_listFiles.DeleteItem(*it);
}

void CDodUzUzeDlg::OnDropFiles(const std::vector<CString>& paths) {
    // As the commands would add them: PDF files one by one, folders by their PDF entries. Other
    // files are left out, and no setting changes.
    // Files are added in runs, so that the list is read once per run rather than once per file.
    std::vector<CString> files;
    for (CString path : paths) {
        if (IsFolder(path)) {
            AddFilesToList(m_listFiles, files);
            files.clear();
            AddTrailingBackslash(path);
            AddFolderFiles(path);
        } else if (HasPdfExtension(path) && IsRegularFile(path)) {
            files.push_back(path);
        }
    }
    AddFilesToList(m_listFiles, files);
}

void CDodUzUzeDlg::AddStartupPaths() {
    // The same rule as a drop of those paths.
    std::vector<CString> paths;
    for (INT_PTR k = 0; k < m_arrStartupPaths.GetSize(); ++k)
        paths.push_back(m_arrStartupPaths[k]);
    OnDropFiles(paths);
}
