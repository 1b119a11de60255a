/*
 * Answers folder and open-file requests from an installed hook or, without one, from Qt's dialogs,
 * converting text between the local 8-bit encoding and QString on the way. DoModal gathers the
 * paths in a local list, measures them against the caller's nMaxFile and only then stores them in
 * m_chosen, which GetStartPosition and GetNextPathName walk.
 */
#include "AfxShellDialogs.h"

#include "AfxGuiThread.h"
#include "AfxSeams.h"
#include "AfxWidgets.h"
#include "CFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
AfxFolderPickerHook& FolderHook() {
    static AfxFolderPickerHook hook;
    return hook;
}
AfxFileDialogHook& FileHook() {
    static AfxFileDialogHook hook;
    return hook;
}

QString ToQt(LPCSTR s) {
    return QString::fromLocal8Bit(s ? s : "");
}
CString FromQt(const QString& s) {
    return CString(s.toLocal8Bit().constData());
}

// "Name|pattern|Name|pattern||" as Qt's filter list "Name (pattern);;...".
QString QtFilter(const CString& filter) {
    // "Text|*.txt;*.log||" splits into "Text", "*.txt;*.log" and two empty parts: the first pair
    // becomes "Text (*.txt *.log)" and the empty name ends the loop.
    QStringList parts = ToQt(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // A name such as "Text (*.txt)" that already shows its pattern is kept, so the pattern
        // does not appear twice.
        out << (parts[i].contains('(' + patterns + ')') ? parts[i]
                                                        : parts[i] + " (" + patterns + ')');
    }
    return out.join(";;");
}
} // namespace

void AfxSetFolderPickerHook(AfxFolderPickerHook hook) {
    FolderHook() = std::move(hook);
}
void AfxSetFileDialogHook(AfxFileDialogHook hook) {
    FileHook() = std::move(hook);
}

CString AfxBrowseForFolder(HWND hOwner, LPCSTR title, LPCSTR startFolder) {
    if (FolderHook())
        return FolderHook()(hOwner, title ? title : "", startFolder ? startFolder : "");
    AfxEnsureGuiApplication();
    QString start = ToQt(startFolder);
    // A start folder that does not exist is dropped, which leaves the starting place to Qt.
    if (!start.isEmpty() && !QFileInfo(start).isDir())
        start.clear();
    QString folder = QFileDialog::getExistingDirectory(AfxWidget(hOwner), ToQt(title), start,
                                                       QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return CString();
    folder = QDir::toNativeSeparators(QDir::cleanPath(folder));
    // The root folder is the one path that keeps its separator.
    if (folder.size() > 1 && folder.endsWith(QDir::separator()))
        folder.chop(1);
    return FromQt(folder);
}

CFileDialog::CFileDialog(BOOL, LPCSTR, LPCSTR, DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd,
                         DWORD, BOOL)
    : m_strFilter(lpszFilter), m_pParentWnd(pParentWnd) {
    m_ofn.Flags = dwFlags;
}

INT_PTR CFileDialog::DoModal() {
    // Cleared first, so a cancelled or refused run leaves no paths from an earlier one.
    m_chosen.clear();
    bool multi = (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0;
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    std::vector<CString> chosen;
    if (FileHook()) {
        if (FileHook()(owner, m_strFilter, multi, chosen) != IDOK)
            return IDCANCEL;
    } else {
        AfxEnsureGuiApplication();
        QWidget* parent = AfxWidget(owner);
        QString filter = QtFilter(m_strFilter);
        // No title and no start folder: the desktop's defaults.
        QStringList files;
        if (multi)
            files = QFileDialog::getOpenFileNames(parent, QString(), QString(), filter);
        else if (QString file = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
                 !file.isEmpty())
            files << file;
        for (const QString& file : files)
            chosen.push_back(FromQt(QDir::toNativeSeparators(file)));
    }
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
    // A limit of 0 means no check. For /a/b.txt and /a/c.txt the sum is 2 + 1 + 1 for the folder
    // and 6 for each name, 16 in all, so a limit of 15 ends as a cancel with m_chosen empty.
    if (m_ofn.nMaxFile > 0 && needed > m_ofn.nMaxFile)
        return IDCANCEL;
    m_chosen = std::move(chosen);
    return IDOK;
}

// A position is the 1-based index of the next path cast to a pointer, which keeps null free to
// mean the end.
POSITION CFileDialog::GetStartPosition() const {
    return m_chosen.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
    auto index = reinterpret_cast<uintptr_t>(pos);
    if (index == 0 || index > m_chosen.size())
        return CString();
    // With two paths pos goes 1, 2, null; the path returned is the one pos named on entry.
    pos = index < m_chosen.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return m_chosen[index - 1];
}
