#pragma once
// Seams through which tests drive the GUI layer without a person: they answer the desktop's
// dialogs, observe messages, run code inside a modal dialog, make a thread start fail, add
// dialog templates of their own, choose menu items and press keys. A stand-in for the system's services (CAfxServices) is in place while this library is
// linked. Install the seams on the GUI thread while no dialog or worker runs; an empty function
// removes one.
#include "CString.h"
#include "CWnd.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDialog;

// Called with every message delivered through SendMessage (controls and dialogs, from any
// thread), on the GUI thread, before the window handles it.
using AfxMessageSpy = std::function<void(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam)>;
void AfxSetMessageSpy(AfxMessageSpy spy);

// Answers the folder picker in place of the desktop's dialog: the chosen folder, "" to cancel.
using AfxFolderPickerHook = std::function<CString(HWND hOwner, LPCSTR title, LPCSTR startFolder)>;
void AfxSetFolderPickerHook(AfxFolderPickerHook hook);

// Answers the open-file dialog: fills chosen with full paths and returns IDOK, or IDCANCEL.
// filter is the dialog's filter in its "Name|pattern||" form; multiSelect tells the mode.
using AfxFileDialogHook =
    std::function<int(HWND hOwner, LPCSTR filter, bool multiSelect, std::vector<CString>& chosen)>;
void AfxSetFileDialogHook(AfxFileDialogHook hook);

// Called with each dialog that DoModal runs, once it is shown and its modal loop runs; the hook
// may drive the dialog and end it with EndDialog (or leave it running).
using AfxModalDialogHook = std::function<void(CDialog* pDialog)>;
void AfxSetModalDialogHook(AfxModalDialogHook hook);

// Decides whether AfxBeginThread may start a thread; returning false makes the start fail.
using AfxThreadStartHook = std::function<bool()>;
void AfxSetThreadStartHook(AfxThreadStartHook hook);

// Parses text (a resource script without #include) into the resources the dialogs are built from,
// a copy of the built-in ones from the first call on; later definitions replace earlier ones of
// the same id. False, with error, when it does not parse.
bool AfxAddResourceScript(const std::string& text, std::string* error = nullptr);

// Chooses menu item nID of pWnd's menu as a user would: FALSE when it is missing or grayed.
BOOL AfxClickMenuItem(CWnd* pWnd, UINT nID);
// Sends a key press and release (a Qt::Key value) to the widget with the focus in pWnd's window.
void AfxPressKey(CWnd* pWnd, int qtKey);
