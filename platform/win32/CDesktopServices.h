#pragma once
// What the system half takes from the desktop: the modal message box behind MessageBoxA, the
// active window behind GetActiveWindow and the start of the opener behind ShellExecuteA. This
// class passes each on to the services it replaced, or gives the system's own where it replaced
// none; constructing a subclass puts it in place (the GUI layer's Qt boxes, a test's stand-in)
// until it is destroyed, which puts back the one it replaced. Construct and destroy it while no
// other thread calls these.
#include "WinTypes.h"

#include <string>
#include <vector>

// A message box's buttons and icon (its type) and the buttons that answer it.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_ICONERROR 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONWARNING 0x00000030L
#define MB_ICONINFORMATION 0x00000040L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L

#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

class CDesktopServices {
public:
    CDesktopServices();
    virtual ~CDesktopServices();
    CDesktopServices(const CDesktopServices&) = delete;
    CDesktopServices& operator=(const CDesktopServices&) = delete;

    // Shows text under caption with the buttons and icon of type, owned by owner, and returns
    // the button pressed (see MessageBoxA). text and caption are never null. Any thread.
    virtual int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
    // The calling thread's active window, or nullptr. Any thread.
    virtual HWND ActiveWindow();
    // Starts argv[0] with argv, never through a shell, without waiting for it; true when it
    // started. Any thread.
    virtual bool Launch(const std::vector<std::string>& argv);

    // The system's own (which knows no active window): the box is "caption: text" on stderr,
    // answered IDOK (IDNO for the Yes/No forms); the launch finds argv[0] on PATH, starts it with
    // clean signals and reaps it in the background so that no zombie is left (false for an empty
    // argv).
    static int SystemMessageBox(LPCSTR text, LPCSTR caption, UINT type);
    static bool SystemLaunch(const std::vector<std::string>& argv);

private:
    // The services this one replaced, or null.
    CDesktopServices* Replaced() const;

    CDesktopServices* m_pReplaced;
};

// The services in place, or null (the system's own). Any thread.
CDesktopServices* GetDesktopServices();
