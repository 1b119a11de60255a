#pragma once
// What the framework takes from the system: the desktop's folder picker and open-file dialog, new
// threads, the delivery of each message to its window, and the resource script built into the
// executable. This class gives the system's own;
// constructing a subclass puts it in their place until it is destroyed (the last one constructed
// wins; destroying it puts the system's own back), as a test's stand-in does, which overrides
// what it answers and leaves the rest to these. Construct and destroy it while no dialog or worker
// runs.
#include "CString.h"
#include "ResourceScript.h"

#include <functional>
#include <vector>

class CWnd;

class CAfxServices {
public:
    CAfxServices();
    virtual ~CAfxServices();
    CAfxServices(const CAfxServices&) = delete;
    CAfxServices& operator=(const CAfxServices&) = delete;

    // The folder picker (see AfxBrowseForFolder): the chosen folder, "" when cancelled.
    // GUI thread.
    virtual CString BrowseForFolder(HWND hOwner, LPCSTR title, LPCSTR startFolder);
    // The open-file dialog (see CFileDialog::DoModal): fills chosen with full paths and returns
    // IDOK, or IDCANCEL. filter is the dialog's "Name|pattern||" form; multiSelect tells the
    // mode. GUI thread.
    virtual INT_PTR ChooseFiles(HWND hOwner, LPCSTR filter, bool multiSelect,
                                std::vector<CString>& chosen);
    // Runs run on a new thread; false when none could be started (run is then dropped) (see
    // AfxBeginThread). Any thread.
    virtual bool StartThread(std::function<void()> run);
    // The window procedure a message is delivered to.
    using WindowProcFn = LRESULT (*)(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Hands a message to its window through windowProc and returns the window's answer (see
    // AfxCallWndProc, which every message sent to a window or control goes through). The thread
    // the caller is on.
    virtual LRESULT DeliverMessage(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam,
                                   WindowProcFn windowProc);
    // The script that dialogs, menus, icons and bitmaps are built from (see AfxGetResources);
    // it lives as long as these services. GUI thread.
    virtual const CResourceScript& Resources();

    // The system's own, whatever is in place: what the functions above do unless overridden.
    static CString SystemBrowseForFolder(HWND hOwner, LPCSTR title, LPCSTR startFolder);
    static INT_PTR SystemChooseFiles(HWND hOwner, LPCSTR filter, bool multiSelect,
                                     std::vector<CString>& chosen);
    static bool SystemStartThread(std::function<void()> run);
    // The built-in script (":/res/Folinex.rc" and its includes), parsed on first use and kept
    // for the process.
    static const CResourceScript& BuiltInResources();
};

// The services in place, or null (the system's own). Any thread.
CAfxServices* AfxGetServices();
