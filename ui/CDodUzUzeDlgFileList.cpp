// The file-list commands of the main dialog: Add Files, Add Folder and Remove All, files and
// folders dropped onto the dialog, and those named on the command line.
#include "CDodUzUzeDlg.h"

#include "CFileFind.h"
#include "JobRules.h"
#include "PathHelpers.h"
#include "SettingsStore.h"

#include <sys/stat.h>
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
} // namespace

void AddFileToList(CListCtrl& list, LPCSTR path) {
    if (!path)
        return;
    // Whole row text, letter case ignored, over every row.
    LVFINDINFOA find;
    find.flags = LVFI_STRING;
    find.psz = path;
    if (list.FindItem(&find, -1) != -1)
        return;
    LVITEMA item;
    item.mask = LVIF_TEXT;
    item.iItem = 0;
    item.pszText = const_cast<LPSTR>(path);
    list.InsertItem(&item);
}

void CDodUzUzeDlg::AddFolderFiles(CString folder) {
    CFileFind finder;
    BOOL more = finder.FindFile(folder + "*.pdf");
    while (more) {
        more = finder.FindNextFile();
        AddFileToList(m_listFiles, finder.GetFilePath());
    }
    finder.Close();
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
    POSITION pos = dlg.GetStartPosition();
    while (pos)
        AddFileToList(m_listFiles, dlg.GetNextPathName(pos));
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

void CDodUzUzeDlg::OnDropFiles(const std::vector<CString>& paths) {
    // As the commands would add them: PDF files one by one, folders by their PDF entries. Other
    // files are left out, and no setting changes.
    for (CString path : paths) {
        if (IsFolder(path)) {
            AddTrailingBackslash(path);
            AddFolderFiles(path);
        } else if (HasPdfExtension(path) && IsRegularFile(path)) {
            AddFileToList(m_listFiles, path);
        }
    }
}

void CDodUzUzeDlg::AddStartupPaths() {
    // The same rule as a drop of those paths.
    std::vector<CString> paths;
    for (INT_PTR k = 0; k < m_arrStartupPaths.GetSize(); ++k)
        paths.push_back(m_arrStartupPaths[k]);
    OnDropFiles(paths);
}
