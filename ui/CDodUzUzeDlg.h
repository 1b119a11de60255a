#pragma once
// The main dialog (template 102): the file list, the output folder, the progress bars, Export and
// Abort, and the hidden format, size and sub-folder controls whose values live in settings.ini.
// Every change of a persistent control is written to the settings store at once.
#include "Afx.h"
#include "CAboutDlg.h"
#include "CExportDlgBase.h"
#include "resource.h"

#include <vector>

// Shows the desktop's folder picker owned by hOwner with title, opened on startFolder; returns
// the chosen folder with a trailing separator, or "" when cancelled. Dialog's thread.
CString BrowseForFolder(HWND hOwner, LPCSTR title, LPCSTR startFolder);

// Adds path, made absolute and cleaned of "." and ".." parts (NormalizePath), as the new first
// row of list with the whole path as its tooltip, unless a row already holds that same path
// (compared exactly, letter case included); a null path adds nothing. Dialog's thread.
void AddFileToList(CListCtrl& list, LPCSTR path);
// AddFileToList for each of paths in turn, reading the listed rows only once. Dialog's thread.
void AddFilesToList(CListCtrl& list, const std::vector<CString>& paths);

class CDodUzUzeDlg : public CExportDlgBase {
public:
    // Template 102, no parent; loads the application icon.
    explicit CDodUzUzeDlg(CWnd* pParent = nullptr);

    // TRUE: idle (Abort disabled; Export, the list buttons, the sub-folder box, browse, format,
    // output and "E&xit" enabled); FALSE: running (the reverse). Nothing else changes.
    // Dialog's thread or the worker (the calls run on the dialog's thread).
    void EnableControls(BOOL bEnable) override;

    // Escape, the close box and WM_CLOSE: during a batch, Abort is disabled at once, as pressing
    // it does, before the batch is stopped and waited for (CExportDlgBase::OnCancel).
    void OnCancel() override;

    // F1: the About box.
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;

    // PDF files and folders (absolute paths) that OnInitDialog puts in the list, in this order.
    CStringArray m_arrStartupPaths;

    HICON m_hIcon;
    CAboutDlg m_dlgAbout;
    CComboBox m_comboFormat;
    CButton m_btnExport;
    CButton m_btnRemoveAll;
    CButton m_btnAddFiles;
    CButton m_btnAddFolder;
    CButton m_btnAbort;
    CButton m_btnBrowseOutput;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnAbout();
    void OnExit();
    void OnAbort();
    void OnFormatSelChange();
    void OnOutputChange();
    void OnWidthChange();
    void OnHeightChange();
    void OnCreateSubFolder();
    void OnWidthCheck();
    void OnHeightCheck();
    void OnBrowseOutput();

    // The file-list commands (CDodUzUzeDlgFileList.cpp).
    void OnAddFiles();
    void OnAddFolder();
    void OnRemoveAll();
    // The Delete key and the list's context menu "Remove": removes the selected rows.
    void OnRemoveSelected();
    // Adds every entry of folder (ending with a separator) matching *.pdf, letter case ignored,
    // sub folders named so included, nothing below it; delivered sorted by name (byte order).
    void AddFolderFiles(CString folder);
    // PDF files and folders dropped anywhere on the dialog, added as Add Files and Add Folder
    // add them.
    void OnDropFiles(const std::vector<CString>& paths) override;
    // m_arrStartupPaths added as Add Files and Add Folder add them: an existing folder by its PDF
    // entries, an existing file named *.pdf (any letter case) by itself; others are left out.
    // No setting changes.
    void AddStartupPaths();

    DECLARE_MESSAGE_MAP()
};
