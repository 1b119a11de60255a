#include "CDodUzUzeDlg.h"

#include "AfxDropFiles.h"
#include "FileSystem.h"
#include "OutputFormats.h"
#include "PathHelpers.h"
#include "SettingsStore.h"

#include <sys/stat.h>

CString BrowseForFolder(HWND hOwner, LPCSTR title, LPCSTR startFolder) {
    CString folder = AfxBrowseForFolder(hOwner, title, startFolder);
    // Only a chosen folder gets the separator: a cancelled picker must stay empty, since callers
    // test for that.
    if (!folder.IsEmpty())
        AddTrailingBackslash(folder);
    return folder;
}

BEGIN_MESSAGE_MAP(CDodUzUzeDlg, CExportDlgBase)
ON_BN_CLICKED(IDOK, &CDodUzUzeDlg::OnExport)
ON_BN_CLICKED(IDC_BTN_ADD_FILES, &CDodUzUzeDlg::OnAddFiles)
ON_COMMAND(ID_FILE_ADD_FILES, &CDodUzUzeDlg::OnAddFiles)
ON_BN_CLICKED(IDC_BTN_ADD_FOLDER, &CDodUzUzeDlg::OnAddFolder)
ON_COMMAND(ID_FILE_ADD_FOLDER, &CDodUzUzeDlg::OnAddFolder)
ON_BN_CLICKED(IDC_BTN_REMOVE_ALL, &CDodUzUzeDlg::OnRemoveAll)
ON_COMMAND(ID_FILE_REMOVE_ALL, &CDodUzUzeDlg::OnRemoveAll)
ON_COMMAND(ID_LIST_REMOVE, &CDodUzUzeDlg::OnRemoveSelected)
ON_BN_CLICKED(IDC_BTN_ABORT, &CDodUzUzeDlg::OnAbort)
ON_COMMAND(ID_FILE_EXIT, &CDodUzUzeDlg::OnExit)
ON_COMMAND(ID_HELP_ABOUT, &CDodUzUzeDlg::OnAbout)
ON_CBN_SELCHANGE(IDC_COMBO_FORMAT, &CDodUzUzeDlg::OnFormatSelChange)
ON_EN_CHANGE(IDC_EDIT_OUTPUT, &CDodUzUzeDlg::OnOutputChange)
ON_EN_CHANGE(IDC_EDIT_WIDTH, &CDodUzUzeDlg::OnWidthChange)
ON_EN_CHANGE(IDC_EDIT_HEIGHT, &CDodUzUzeDlg::OnHeightChange)
ON_BN_CLICKED(IDC_CHK_CREATE_SUBFOLDER, &CDodUzUzeDlg::OnCreateSubFolder)
ON_BN_CLICKED(IDC_CHK_WIDTH, &CDodUzUzeDlg::OnWidthCheck)
ON_BN_CLICKED(IDC_CHK_HEIGHT, &CDodUzUzeDlg::OnHeightCheck)
ON_BN_CLICKED(IDC_BTN_BROWSE_OUTPUT, &CDodUzUzeDlg::OnBrowseOutput)
END_MESSAGE_MAP()

CDodUzUzeDlg::CDodUzUzeDlg(CWnd* pParent) : CExportDlgBase(IDD_FOLINEX_DIALOG, pParent) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

// Binds the members to the template's controls. Those that CDodUzUzeDlg does not declare itself,
// such as m_listFiles and m_editWidth, belong to the base class.
void CDodUzUzeDlg::DoDataExchange(CDataExchange* pDX) {
    CExportDlgBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_FILES, m_listFiles);
    DDX_Control(pDX, IDC_COMBO_FORMAT, m_comboFormat);
    DDX_Control(pDX, IDC_PROGRESS_TOTAL, m_progressTotal);
    DDX_Control(pDX, IDC_PROGRESS_CURRENT, m_progressCurrent);
    DDX_Control(pDX, IDOK, m_btnExport);
    DDX_Control(pDX, IDC_BTN_REMOVE_ALL, m_btnRemoveAll);
    DDX_Control(pDX, IDC_BTN_ADD_FILES, m_btnAddFiles);
    DDX_Control(pDX, IDC_BTN_ADD_FOLDER, m_btnAddFolder);
    DDX_Control(pDX, IDC_CHK_CREATE_SUBFOLDER, m_chkCreateSubFolder);
    DDX_Control(pDX, IDC_BTN_ABORT, m_btnAbort);
    DDX_Control(pDX, IDC_EDIT_OUTPUT, m_editOutput);
    DDX_Control(pDX, IDC_BTN_BROWSE_OUTPUT, m_btnBrowseOutput);
    DDX_Control(pDX, IDC_CHK_WIDTH, m_chkWidth);
    DDX_Control(pDX, IDC_EDIT_WIDTH, m_editWidth);
    DDX_Control(pDX, IDC_CHK_HEIGHT, m_chkHeight);
    DDX_Control(pDX, IDC_EDIT_HEIGHT, m_editHeight);
}

BOOL CDodUzUzeDlg::OnInitDialog() {
    CExportDlgBase::OnInitDialog();

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Status wide enough for a short reason ("Failed: needs a password"); paths elide.
    m_listFiles.InsertColumn(0, "PDF Files", LVCFMT_LEFT, 330);
    m_listFiles.InsertColumn(1, "Status", LVCFMT_LEFT, 160);
    m_listFiles.SetContextMenu(IDR_MENU_LIST);
    DragAcceptFiles(this, TRUE);

    for (const char* format : g_arrOutputFormats)
        m_comboFormat.AddString(format);

    // The stored format, letter case ignored; none (or an empty value) selects the first entry.
    // Selecting from code raises no CBN_SELCHANGE, so nothing is written back here.
    int format = m_comboFormat.FindStringExact(-1, ReadSetting("Format"));
    m_comboFormat.SetCurSel(format == CB_ERR ? 0 : format);

    // Putting a value into an edit raises EN_CHANGE, which writes it back: after the first start
    // the settings file holds the defaults that were shown.
    m_editWidth.LimitText(5);
    CString width = ReadSetting("Width");
    m_editWidth.SetWindowText(width.IsEmpty() ? CString("600") : width);

    m_editHeight.LimitText(5);
    CString height = ReadSetting("Height");
    m_editHeight.SetWindowText(height.IsEmpty() ? CString("400") : height);

    CString createSubFolder = ReadSetting("CreateSubFolder");
    if (createSubFolder.IsEmpty()) {
        WriteSetting("CreateSubFolder", "false");
        createSubFolder = ReadSetting("CreateSubFolder");
    }
    if (createSubFolder == "true")
        m_chkCreateSubFolder.SetCheck(BST_CHECKED);

    CString output = ReadSetting("LastOutput");
    if (output.IsEmpty()) {
        char documents[MAX_PATH] = {0};
        if (SUCCEEDED(
                SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)))
            output = documents;
    }
    m_editOutput.SetWindowText(output);

    AddStartupPaths();
    return TRUE;
}

void CDodUzUzeDlg::EnableControls(BOOL bEnable) {
    CExportDlgBase::EnableControls(bEnable);
    m_btnAbort.EnableWindow(!bEnable);
    m_btnExport.EnableWindow(bEnable);
    m_btnRemoveAll.EnableWindow(bEnable);
    m_btnAddFiles.EnableWindow(bEnable);
    m_btnAddFolder.EnableWindow(bEnable);
    m_btnBrowseOutput.EnableWindow(bEnable);
    m_comboFormat.EnableWindow(bEnable);
    if (CMenu* menu = GetMenu())
        menu->EnableMenuItem(ID_FILE_EXIT, MF_BYCOMMAND | (bEnable ? MF_ENABLED : MF_GRAYED));
}

void CDodUzUzeDlg::OnCancel() {
    if (IsBatchRunning())
        m_btnAbort.EnableWindow(FALSE);
    CExportDlgBase::OnCancel();
}

// Both arguments are ignored: whatever help context is asked for, the About box is the answer.
void CDodUzUzeDlg::WinHelp(DWORD_PTR, UINT) {
    OnAbout();
}

void CDodUzUzeDlg::OnAbout() {
    // One About box at a time: a request while it is open changes nothing.
    if (!m_dlgAbout.GetSafeHwnd())
        m_dlgAbout.DoModal();
}

void CDodUzUzeDlg::OnExit() {
    // Posted rather than sent, so this handler has returned before the close is processed.
    PostMessage(WM_CLOSE);
}

void CDodUzUzeDlg::OnAbort() {
    // Cleared before RequestStop, so that whatever reacts to the request already finds the flag
    // FALSE.
    g_bKeepConverting = FALSE;
    // Pressed once is enough: the button stays disabled until the batch has stopped.
    m_btnAbort.EnableWindow(FALSE);
    RequestStop();
}

void CDodUzUzeDlg::OnFormatSelChange() {
    CString format;
    m_comboFormat.GetLBText(m_comboFormat.GetCurSel(), format);
    // The entry's text is stored, not its index, because OnInitDialog looks it up by text;
    // reordering the formats keeps a stored choice valid.
    WriteSetting("Format", format);
}

void CDodUzUzeDlg::OnOutputChange() {
    CString text;
    m_editOutput.GetWindowText(text);
    WriteSetting("LastOutput", text);
}

// Stores the text exactly as typed, with no check that it is a number, on every keystroke: typing
// 800 writes "8", "80" and "800" in turn.
void CDodUzUzeDlg::OnWidthChange() {
    CString text;
    m_editWidth.GetWindowText(text);
    WriteSetting("Width", text);
}

void CDodUzUzeDlg::OnHeightChange() {
    CString text;
    m_editHeight.GetWindowText(text);
    WriteSetting("Height", text);
}

void CDodUzUzeDlg::OnCreateSubFolder() {
    WriteSetting("CreateSubFolder",
                 m_chkCreateSubFolder.GetCheck() == BST_CHECKED ? "true" : "false");
}

// Width and height exclude each other: ticking one box enables its edit and disables the other box
// until it is unticked. Neither tick is stored in the settings.
void CDodUzUzeDlg::OnWidthCheck() {
    BOOL checked = m_chkWidth.GetCheck() == BST_CHECKED;
    m_editWidth.EnableWindow(checked);
    m_chkHeight.EnableWindow(!checked);
}

void CDodUzUzeDlg::OnHeightCheck() {
    BOOL checked = m_chkHeight.GetCheck() == BST_CHECKED;
    m_editHeight.EnableWindow(checked);
    m_chkWidth.EnableWindow(!checked);
}

void CDodUzUzeDlg::OnBrowseOutput() {
    // The folder the field names, read as Export reads it; a folder that does not exist leaves
    // the picker at the desktop's default.
    CString typed;
    m_editOutput.GetWindowText(typed);
    CString start = ResolveTypedOutputFolder(typed);
    struct stat st;
    if (start.IsEmpty() || stat(start, &st) != 0 || !S_ISDIR(st.st_mode))
        start.Empty();
    CString folder = BrowseForFolder(GetSafeHwnd(), "Select output folder", start);
    if (folder.IsEmpty())
        return;
    m_editOutput.SetWindowText(folder);
    WriteSetting("LastOutput", folder);
}
