#pragma once
// Mouse, timer, cursor and window-geometry calls in their Win32 form, and the routing that lets a
// control object take its own widget's paint, mouse, timer and enable events through its window
// procedure, as a subclassed window procedure does. All calls: GUI thread.
#include "AfxGeometry.h"
#include "CCmdTarget.h"
#include "CWnd.h"

#include <functional>

class QPainter;

#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_MOUSELEAVE 0x02A3

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

#define TME_LEAVE 0x00000002
#define TME_CANCEL 0x80000000

#define GWL_STYLE (-16)
#define SS_OWNERDRAW 0x0000000DL

#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15

#define MAKEINTRESOURCEA(i) ((LPSTR)((uintptr_t)((WORD)(i))))
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_HAND MAKEINTRESOURCEA(32649)

// A message as a message loop sees it before dispatch (PreTranslateMessage, tooltips).
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt; // the cursor in screen coordinates
};
typedef MSG* LPMSG;

struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = 0;
};

// Called with each routed input message before the window's procedure; TRUE swallows it.
using AfxPreTranslate = std::function<BOOL(MSG* pMsg)>;

// Routes the events of pWnd's widget to pWnd's window procedure: paints as WM_PAINT (when pWnd's
// map handles it; the widget's own painting is then skipped), mouse moves (the widget tracks the
// mouse from now on), left-button presses, releases and double clicks, WM_MOUSELEAVE after a
// TrackMouseEvent, WM_TIMER of SetTimer and WM_ENABLE. FALSE when pWnd has no live widget. The
// routing ends with AfxUnhookWindowMessages, when the widget goes, or when pWnd is unbound.
BOOL AfxHookWindowMessages(CWnd* pWnd, AfxPreTranslate preTranslate = nullptr);
void AfxUnhookWindowMessages(CWnd* pWnd);
// The painter of the WM_PAINT that pWnd's routed widget is handling now, or null.
QPainter* AfxRoutedPainter(CWnd* pWnd);

// Timer nIDEvent of a routed window (AfxHookWindowMessages): WM_TIMER every uElapse ms until
// KillTimer. Setting an existing id restarts it. Returns nIDEvent, or 0 when hWnd is not routed.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void* lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Asks for WM_MOUSELEAVE when the pointer leaves hwndTrack (TME_LEAVE), or cancels that request
// (TME_CANCEL | TME_LEAVE). The window must be routed.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* lpEventTrack);

// Sends all mouse input to hWnd until ReleaseCapture; returns the previous capture window.
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();

// The pointer in screen coordinates.
BOOL GetCursorPos(LPPOINT lpPoint);
// The layer's window (control, dialog or tooltip) under the screen point, or null.
HWND WindowFromPoint(POINT point);

// Between a window's client coordinates (a dialog's client area lies below its menu bar) and the
// screen.
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// The window's rectangle in screen coordinates.
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
// Moves and sizes a control within its dialog's client area (a top-level window on the screen).
// bRepaint FALSE: no repaint is asked for now.
BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint);

// GWL_STYLE: the style bits as last set, with WS_VISIBLE and WS_DISABLED as the window is now;
// a style never set reads as WS_CHILD for a control. Other indexes: 0.
LONG GetWindowLongA(HWND hWnd, int nIndex);
// Stores GWL_STYLE bits (visibility and enabling are not changed by them); returns the old ones.
LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);

// A system cursor (hInstance null; IDC_ARROW or IDC_HAND), a handle for the process's life.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName);
// Shows hCursor over the window whose mouse message is being handled (else the capture window,
// else the window under the pointer). Returns the cursor set before.
HCURSOR SetCursor(HCURSOR hCursor);
// Display counter of the pointer: hidden while below 0. Returns the new count.
int ShowCursor(BOOL bShow);
// A colour of the desktop's palette: COLOR_BTNFACE is the face of dialogs and buttons. Creates
// the GUI application when there is none yet, as the first window would.
COLORREF GetSysColor(int nIndex);

// Message-map entries of the mouse and timer messages.
#define AFX_MOUSE_ENTRY(msg, memberFxn)                                                            \
    {msg, 0, 0, [](CCmdTarget* p, WPARAM wParam, LPARAM lParam) -> LRESULT {                       \
         static_cast<ThisClass*>(p)->memberFxn(                                                    \
             static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));       \
         return 0;                                                                                 \
     }},
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_MOUSELEAVE()                                                                         \
    {WM_MOUSELEAVE, 0, 0, [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT {                           \
         static_cast<ThisClass*>(p)->OnMouseLeave();                                               \
         return 0;                                                                                 \
     }},
#define ON_WM_TIMER()                                                                              \
    {WM_TIMER, 0, 0, [](CCmdTarget* p, WPARAM wParam, LPARAM) -> LRESULT {                         \
         static_cast<ThisClass*>(p)->OnTimer(static_cast<UINT_PTR>(wParam));                       \
         return 0;                                                                                 \
     }},
