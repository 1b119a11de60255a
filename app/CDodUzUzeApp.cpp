#include "CDodUzUzeApp.h"

#include "CDodUzUzeDlg.h"
#include "OutputFormats.h"
#include "PathHelpers.h"

#include <cstdio>

CDodUzUzeApp theApp;

BEGIN_MESSAGE_MAP(CDodUzUzeApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CString CheckStartupOptions(CCustomCommandLineInfo& info) {
    if (info.m_strOutput.IsEmpty())
        info.m_strOutput = GetPathDirectory(info.m_strInput);
    if (info.m_strFormat.IsEmpty())
        info.m_strFormat = "JPEG";
    if (!IsPathAccessible(info.m_strInput))
        return "Invalid input file or path.\n";
    if (!IsPathAccessible(info.m_strOutput))
        return "Invalid output path.\n";
    for (const char* format : g_arrOutputFormats)
        if (info.m_strFormat == format)
            return CString();
    return "Invalid output format.\n";
}

BOOL CDodUzUzeApp::InitInstance() {
    AfxEnableControlContainer();
    m_nExitCode = 0;

    CCustomCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);

    if (!cmdInfo.m_strInput.IsEmpty()) {
        CString diagnostic = CheckStartupOptions(cmdInfo);
        if (!diagnostic.IsEmpty()) {
            std::fputs(diagnostic, stderr);
            std::fflush(stderr);
            m_nExitCode = 1;
            return FALSE;
        }
    }

    CDodUzUzeDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The dialog object goes at the end of this scope: no worker may still be using it.
    AfxWaitForWorkerThreads();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CDodUzUzeApp::ExitInstance() {
    return m_nExitCode;
}
