#include "CWinApp.h"

#include "AfxCommandLine.h"
#include "AfxGuiThread.h"
#include "AfxResources.h"
#include "AfxWidgets.h"
#include "CWnd.h"

#include <QApplication>
#include <QMessageBox>

#include <clocale>

namespace {
CWinApp* g_pApp = nullptr;

int ShowQtMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    int result = IDOK;
    AfxCallOnGuiThread([&] {
        AfxEnsureGuiApplication();
        // Any live top-level window may own the box (the dialog, or another box).
        QWidget* parent = AfxWidget(owner);
        if (!parent && owner)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (AfxHandle(top) == owner)
                    parent = top;
        QMessageBox box(parent);
        box.setWindowTitle(QString::fromLocal8Bit(caption));
        box.setText(QString::fromLocal8Bit(text));
        switch (type & MB_ICONMASK) {
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        }
        switch (type & MB_TYPEMASK) {
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MB_YESNOCANCEL:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
        }
        switch (box.exec()) {
        case QMessageBox::Yes:
            result = IDYES;
            break;
        case QMessageBox::No:
            result = IDNO;
            break;
        case QMessageBox::Cancel:
            result = IDCANCEL;
            break;
        default:
            // Closing a box that has no Cancel button counts as its only answer.
            result = (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
        }
    });
    return result;
}

HWND ActiveWindow() {
    // The active window belongs to the GUI thread; other threads have none.
    if (!QCoreApplication::instance() || !AfxIsGuiThread())
        return nullptr;
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    return AfxHandle(w);
}
} // namespace

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL) {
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
    for (int i = 1; i < cmd.argc; ++i) {
        const char* param = cmd.argv[i];
        BOOL flag = param[0] == '-';
        rCmdInfo.ParseParam(flag ? param + 1 : param, flag, i + 1 == cmd.argc);
    }
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    HICON icon = nullptr;
    AfxCallOnGuiThread([&] {
        AfxEnsureGuiApplication();
        icon = AfxLoadIcon(nIDResource);
    });
    return icon;
}

void CWinApp::OnHelp() {
    if (CWnd* main = AfxGetMainWnd())
        main->WinHelp(0, HELP_CONTEXT);
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

CWnd* AfxGetMainWnd() {
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

void AfxInstallPlatformHooks() {
    SetMessageBoxHandler(ShowQtMessageBox);
    SetActiveWindowHook(ActiveWindow);
}

int AfxWinMain(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    AfxSetCommandLine(argc, argv);
    AfxInstallPlatformHooks();
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->InitInstance(); // the application ends when InitInstance returns, whatever it returns
    return app->ExitInstance();
}
