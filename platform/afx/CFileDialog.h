#pragma once
// The desktop's open-file dialog (Qt's, or the CAfxServices in place), with the MFC selection
// walk. GUI thread.
#include "AfxDefs.h"
#include "CString.h"

#include <vector>

class CWnd;

#define OFN_HIDEREADONLY 0x00000004
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

struct OPENFILENAMEA {
    DWORD Flags = 0;
    LPSTR lpstrFile = nullptr; // the selection buffer; its size in nMaxFile (bytes)
    DWORD nMaxFile = 0;
};

class CFileDialog {
public:
    // Only the open form is offered (bOpenFileDialog must be TRUE). lpszFilter:
    // "Name|pattern|...|".
    CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY, LPCSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);

    OPENFILENAMEA m_ofn;

    // Shows the dialog; IDOK when files were chosen, else IDCANCEL. A selection that would not
    // fit m_ofn.nMaxFile bytes in the platform's list form (folder, then each name, each with
    // a terminator, and a final terminator) fails the dialog: IDCANCEL and nothing chosen.
    INT_PTR DoModal();

    // Walk of the chosen files: the position of the first, then each full path in turn.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

private:
    CString m_strFilter;
    CWnd* m_pParentWnd;
    std::vector<CString> m_chosen;
};
