/*
 * Runs the folder and file pickers through the services in place, or through the static System
 * functions of CAfxServices when there are none. DoModal keeps the accepted paths in m_chosen, and
 * GetStartPosition and GetNextPathName then walk that list. A cancelled or oversized selection
 * leaves the list empty, so the walk ends before it starts.
 */
#include "AfxShellDialogs.h"

#include "CAfxServices.h"
#include "CFileDialog.h"
#include "CWnd.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString ToQt(LPCSTR s) {
    return QString::fromLocal8Bit(s ? s : "");
}
} // namespace

CString AfxBrowseForFolder(HWND hOwner, LPCSTR title, LPCSTR startFolder) {
    title = title ? title : "";
    startFolder = startFolder ? startFolder : "";
    CAfxServices* services = AfxGetServices();
    return services ? services->BrowseForFolder(hOwner, title, startFolder)
                    : CAfxServices::SystemBrowseForFolder(hOwner, title, startFolder);
}

CFileDialog::CFileDialog(BOOL, LPCSTR, LPCSTR, DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd,
                         DWORD, BOOL)
    : m_strFilter(lpszFilter), m_pParentWnd(pParentWnd) {
    m_ofn.Flags = dwFlags;
}

INT_PTR CFileDialog::DoModal() {
    m_chosen.clear();
    bool multi = (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0;
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    std::vector<CString> chosen;
    CAfxServices* services = AfxGetServices();
    if ((services ? services->ChooseFiles(owner, m_strFilter, multi, chosen)
                  : CAfxServices::SystemChooseFiles(owner, m_strFilter, multi, chosen)) != IDOK)
        return IDCANCEL;
    if (chosen.empty())
        return IDCANCEL;
    // The size the selection takes in the platform's list form: the folder and each file name,
    // each with a terminator, and one more terminator (a single file: its path and terminator).
    size_t needed = 0;
    if (chosen.size() == 1) {
        needed = static_cast<size_t>(chosen[0].GetLength()) + 1;
    } else {
        QString folder = QFileInfo(ToQt(chosen[0])).absolutePath();
        needed = static_cast<size_t>(folder.toLocal8Bit().size()) + 1 + 1;
        for (const CString& path : chosen)
            needed +=
                static_cast<size_t>(QFileInfo(ToQt(path)).fileName().toLocal8Bit().size()) + 1;
    }
    // A zero nMaxFile sets no limit, and a selection that fills the size exactly still passes.
    if (m_ofn.nMaxFile > 0 && needed > m_ofn.nMaxFile)
        return IDCANCEL;
    m_chosen = std::move(chosen);
    return IDOK;
}

POSITION CFileDialog::GetStartPosition() const {
    // A POSITION here is a one-based index, which leaves null free to mean the end.
    return m_chosen.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
    auto index = reinterpret_cast<uintptr_t>(pos);
    if (index == 0 || index > m_chosen.size())
        return CString();
    // With two paths pos goes from 1 to 2 to null, while the path returned is that of the index
    // read before the advance.
    pos = index < m_chosen.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return m_chosen[index - 1];
}
