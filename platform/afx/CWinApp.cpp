#include "CWinApp.h"

#include "AfxCommandLine.h"
#include "AfxGuiThread.h"
#include "AfxResources.h"
#include "CAfxDesktop.h"
#include "CWnd.h"

#include <clocale>

namespace {
CWinApp* g_pApp = nullptr;
} // namespace

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL) {
    // Options are skipped, and once a non-empty name is stored later tokens leave it alone: for
    // "-v a.txt b.txt" the name is a.txt.
    if (!bFlag && m_strFileName.IsEmpty())
        m_strFileName = pszParam;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp() {
    g_pApp = this;
}

CWinApp::~CWinApp() {
    // A newer application object may have taken over the registration, and destroying an older one
    // must not clear it.
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    const CommandLine& cmd = AfxGetCommandLine();
    // Starts at 1 to skip the program name. For the arguments "-v a.txt", argc is 3: the first
    // call gets "v" with flag TRUE and last FALSE, the second "a.txt" with FALSE and TRUE. Only
    // one dash is removed, so "--v" arrives as "-v".
    for (int i = 1; i < cmd.argc; ++i) {
        const char* param = cmd.argv[i];
        BOOL flag = param[0] == '-';
        rCmdInfo.ParseParam(flag ? param + 1 : param, flag, i + 1 == cmd.argc);
    }
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    HICON icon = nullptr;
    AfxCallOnGuiThread([&] {
        // Qt needs its application object before it can create pixmaps, so this makes sure of one
        // even when no window has been opened yet.
        AfxEnsureGuiApplication();
        icon = AfxLoadIcon(nIDResource);
    });
    return icon;
}

void CWinApp::OnHelp() {
    // Without a main window the help command does nothing.
    if (CWnd* main = AfxGetMainWnd())
        main->WinHelp(0, HELP_CONTEXT);
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

CWnd* AfxGetMainWnd() {
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

int AfxWinMain(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    AfxSetCommandLine(argc, argv);
    // Never destroyed: a worker may still show a box while the process runs its exit-time
    // destructors.
    static CAfxDesktop* const desktop = new CAfxDesktop;
    (void)desktop;
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->InitInstance(); // the application ends when InitInstance returns, whatever it returns
    return app->ExitInstance();
}
