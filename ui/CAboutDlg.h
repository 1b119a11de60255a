#pragma once
// The About box (template 100): name and version, credits, the picture (bitmap 135), a link to the
// project's documentation and a notice of the licences. Shown modally by the main dialog.
#include "Afx.h"
#include "CHyperLink.h"
#include "resource.h"

// The notice shown in the box: the program's licence and the libraries it uses with theirs.
extern const char* const g_szAboutNotice;

// The line after the notice that names the sandbox the export processes get on this kernel:
// "Sandbox of the export processes: Landlock ABI 7, seccomp." (see WorkerSandboxDescription).
CString AboutSandboxLine();

// The file URL of the README found for the running executable (FindReadme), or "" when none is.
CString AboutLinkTarget();
// path as a file URL: "file://" and the path with every byte outside A-Z a-z 0-9 - . _ ~ /
// percent-encoded. path must be absolute.
CString FileUrlOf(LPCSTR path);

class CAboutDlg : public CDialog {
public:
    // Template 100, no parent window (the running main window owns it when shown).
    CAboutDlg();

    CHyperLink m_link;
    CStatic m_staticNotice;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Puts the notice and the sandbox line into their control and the documentation's URL behind the link; disables the
    // link when there is no documentation to open.
    BOOL OnInitDialog() override;
    // The link's and the notice's command notifications: nothing to do.
    void OnControlCommand() {}

    DECLARE_MESSAGE_MAP()
};
