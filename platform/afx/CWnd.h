#pragma once
// A window: the dialog itself or one of its controls, as a thin handle on a Qt widget. HWND is the
// widget's address. Every call may come from any thread: calls made off the GUI thread run
// synchronously on it (as messages sent to a window do) while the caller waits.
#include "CCmdTarget.h"
#include "CString.h"

#include <vector>

class CMenu;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr; // the attached widget; null before creation and after destruction

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object attached to hWnd (the dialog, or the object that represents a control), or null.
    static CWnd* FromHandle(HWND hWnd);

    // The child control with id nID (the first, for a repeated id), or null.
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;

    // Returns nonzero when the window was disabled before the call.
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    // SW_HIDE or SW_SHOW; returns the previous visibility.
    BOOL ShowWindow(int nCmdShow);

    // Text of the window: the caption of a dialog or button, the content of an edit or static.
    // Setting an edit's text raises its EN_CHANGE, also when the text stays the same.
    void SetWindowText(LPCSTR lpszString);
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;

    // Gives the keyboard focus to this window; returns the window that had it, or null.
    CWnd* SetFocus();
    // The window with the keyboard focus in the active (or main) window, or null.
    static CWnd* GetFocus();

    // Delivers the message to the window's procedure on the GUI thread and returns its result.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message to the window; it is dropped if the window is gone by then.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The window's menu bar, or null.
    CMenu* GetMenu() const;
    // Sets the window icon (both sizes use the same image); returns the previous one of that size.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;
    void GetClientRect(LPRECT lpRect) const;
    void Invalidate(BOOL bErase = TRUE);

    // Help request (F1): the default does nothing; dialogs may override it.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    // Local files dropped on the window (see DragAcceptFiles), full paths in the order of the
    // drop, never empty. The default does nothing.
    virtual void OnDropFiles(const std::vector<CString>& paths);

    // Binds this object to an existing widget (as subclassing a control does); FALSE if already
    // bound or hWnd is null.
    BOOL SubclassWindow(HWND hWnd);
    // Releases the widget without destroying it.
    HWND UnsubclassWindow();

protected:
    // The window procedure: message-map handlers first, then DefWindowProc. GUI thread.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The behaviour of the control kind (text, check state, lists, progress, close...).
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND: routes LOWORD(wParam) with notification HIWORD(wParam) through the maps.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    friend LRESULT AfxCallWndProc(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam);
    HICON m_hIconBig = nullptr, m_hIconSmall = nullptr;
    CMenu* m_pMenu = nullptr; // the menu bar a dialog built from its template
};

// Delivers message to pWnd's procedure on the calling thread (GUI thread only).
LRESULT AfxCallWndProc(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The application's main window (the running main dialog), or null.
CWnd* AfxGetMainWnd();
