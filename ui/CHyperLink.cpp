/*
 * Turns a static control into a link that sizes itself to its text, changes colour under the
 * pointer and opens its URL on a click. Binding the control runs PreSubclassWindow, which sets the
 * style, creates the tooltip and hooks the messages the tooltip needs. The mouse handlers then
 * only change the hover and press flags and invalidate; OnPaint derives the colours from those
 * flags. Leaving is confirmed by a timer, because the tooltip itself can cover the link.
 */
#include "CHyperLink.h"

#include "CBufferDC.h"
#include "CPen.h"
#include "Shell.h"

namespace {
const UINT_PTR kLeaveTimer = 1001;
const UINT kLeaveCheckMs = 300;
const int kMargin = 2; // pixels around the text when the control sizes itself
} // namespace

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_TIMER()
END_MESSAGE_MAP()

CHyperLink::CHyperLink()
    : m_crNormal(RGB(0, 0, 255)), m_crHover(RGB(255, 0, 0)), m_crPressed(RGB(200, 0, 225)),
      m_crBackground(GetSysColor(COLOR_BTNFACE)), m_hHandCursor(LoadCursor(nullptr, IDC_HAND)) {
    m_font.CreateFont(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
}

CHyperLink::~CHyperLink() {
    // The hook set in PreSubclassWindow captures this, so it must not outlive the object.
    AfxUnhookWindowMessages(this);
}

// The cast selects the CWnd overload; without it this function would call itself. DDX_Control runs
// on every data exchange, so the setup is done only when this call attached the window, or the
// tooltip and hook would be created repeatedly.
void DDX_Control(CDataExchange* pDX, int nIDC, CHyperLink& rControl) {
    bool wasBound = rControl.m_hWnd != nullptr;
    DDX_Control(pDX, nIDC, static_cast<CWnd&>(rControl));
    if (!wasBound && rControl.m_hWnd)
        rControl.PreSubclassWindow();
}

void CHyperLink::SetURL(LPCSTR lpszURL) {
    // Kept apart from the string, which is empty for a null URL; OnLButtonUp tests this flag
    // before opening anything.
    m_bHasURL = lpszURL != nullptr;
    m_strURL = lpszURL;
    m_ToolTip.UpdateTipText(m_strURL, this);
}

void CHyperLink::PreSubclassWindow() {
    LONG style = GetWindowLongA(m_hWnd, GWL_STYLE);
    // Replaces the control type in the low four bits by owner drawing. SS_NOTIFY is needed because
    // a static control without it lets mouse input pass through to its parent.
    SetWindowLongA(m_hWnd, GWL_STYLE, (style & ~0x000FL) | SS_OWNERDRAW | SS_NOTIFY);
    m_bDisabled = !IsWindowEnabled();
    // A new window starts at rest, whatever the last one was doing when it closed.
    m_bHovering = m_bPressed = m_bPressedHere = FALSE;

    m_ToolTip.Create(this);
    m_ToolTip.AddTool(this, LPSTR_TEXTCALLBACKA);
    m_ToolTip.SetDelayTime(TTDT_INITIAL, 1200);
    m_ToolTip.SetDelayTime(TTDT_AUTOPOP, 1600);
    // A URL set before the window existed reaches the new tooltip here.
    if (m_bHasURL)
        m_ToolTip.UpdateTipText(m_strURL, this);

    AfxHookWindowMessages(this, [this](MSG* pMsg) { return PreTranslateMessage(pMsg); });
}

BOOL CHyperLink::PreTranslateMessage(MSG* pMsg) {
    switch (pMsg->message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSELEAVE:
        m_ToolTip.RelayEvent(pMsg);
        break;
    }
    // FALSE lets the message go on to its normal handler; the tooltip only watches.
    return FALSE;
}

LRESULT CHyperLink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled here without the base class: the new state is recorded and nothing is redrawn.
    if (message == WM_ENABLE) {
        m_bDisabled = !IsWindowEnabled();
        return 0;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

void CHyperLink::SetHandCursor() {
    if (!IsWindowEnabled())
        return;
    ShowCursor(FALSE);
    SetCursor(m_hHandCursor);
    ShowCursor(TRUE);
}

void CHyperLink::OnMouseMove(UINT nFlags, CPoint) {
    SetHandCursor();
    // Tracking and the redraw are needed once per entry, not for every move.
    if (m_bHovering)
        return;
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    TrackMouseEvent(&track);
    m_bHovering = TRUE;
    // Entering with the button already held shows the pressed colour, but m_bPressedHere stays
    // FALSE, so releasing it opens nothing.
    m_bPressed = (nFlags & MK_LBUTTON) != 0;
    Invalidate(FALSE);
}

void CHyperLink::Press() {
    m_bPressed = TRUE;
    m_bPressedHere = TRUE;
    // With the mouse captured, a release outside the control still arrives in OnLButtonUp.
    SetCapture(m_hWnd);
    Invalidate(FALSE);
    CRect client;
    GetClientRect(&client);
    CPoint topLeft(client.left, client.top), bottomRight(client.right, client.bottom);
    ClientToScreen(m_hWnd, &topLeft);
    ClientToScreen(m_hWnd, &bottomRight);
    // Kept in screen coordinates, since OnPaint may resize the control between press and release.
    m_rcPress = CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void CHyperLink::OnLButtonDown(UINT, CPoint) {
    SetHandCursor();
    Press();
}

void CHyperLink::OnLButtonDblClk(UINT, CPoint) {
    SetHandCursor();
    DefWindowProc(WM_LBUTTONDBLCLK, 0, 0);
    // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN, so it
    // has to start a press as well.
    Press();
}

void CHyperLink::OnLButtonUp(UINT, CPoint point) {
    SetHandCursor();
    m_bPressed = FALSE;
    // A click is a press on this control that ends inside the rectangle it started in (edges
    // included); a press dragged outside and released there, or a release without a press here
    // (the rectangle would be stale), opens nothing.
    BOOL pressedHere = m_bPressedHere;
    m_bPressedHere = FALSE;
    ClientToScreen(m_hWnd, &point);
    m_bHovering = point.x >= m_rcPress.left && point.x <= m_rcPress.right &&
                  point.y >= m_rcPress.top && point.y <= m_rcPress.bottom;
    ReleaseCapture();
    Invalidate(FALSE);
    if (!IsWindowEnabled() || !m_bHovering || !pressedHere)
        return;
    if (m_bHasURL && m_bOpenOnClick)
        ShellExecuteA(nullptr, "open", m_strURL, nullptr, nullptr, SW_SHOWDEFAULT);
    // The parent is left out only when the link opens its URL itself and lacks SS_NOTIFY. As
    // PreSubclassWindow sets that style, the parent is normally told in addition to the URL being
    // opened.
    bool notify = !(m_bOpenOnClick && !(GetWindowLongA(m_hWnd, GWL_STYLE) & SS_NOTIFY));
    CWnd* parent = GetParent();
    int id = GetDlgCtrlID();
    if (notify && parent && id != 0)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(m_hWnd));
}

// The tooltip's window counts as the link. Right and bottom edges are outside here, unlike in the
// click test of OnLButtonUp.
BOOL CHyperLink::IsPointerOnLink() const {
    POINT cursor;
    RECT window;
    if (!GetCursorPos(&cursor) || !GetWindowRect(m_hWnd, &window))
        return FALSE;
    bool inside = cursor.x >= window.left && cursor.x < window.right && cursor.y >= window.top &&
                  cursor.y < window.bottom;
    HWND under = WindowFromPoint(cursor);
    return inside && (under == m_hWnd || under == m_ToolTip.m_hWnd);
}

void CHyperLink::OnMouseLeave() {
    m_ToolTip.Pop();
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_CANCEL | TME_LEAVE;
    track.hwndTrack = m_hWnd;
    TrackMouseEvent(&track);
    m_bHovering = FALSE;
    // The tooltip covering the link sends a leave too: look again shortly before redrawing.
    if (IsPointerOnLink())
        SetTimer(m_hWnd, kLeaveTimer, kLeaveCheckMs, nullptr);
    else
        Invalidate(FALSE);
    SetHandCursor();
}

void CHyperLink::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kLeaveTimer)
        return;
    KillTimer(m_hWnd, kLeaveTimer);
    // While the button is down the look stays as it is; OnLButtonUp settles it.
    if (m_bPressed || IsPointerOnLink())
        return;
    m_bHovering = FALSE;
    Invalidate(FALSE);
}

void CHyperLink::OnPaint() {
    CBufferDC dc(this);
    int saved = dc.SaveDC();
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_crBackground);

    CString text;
    GetWindowText(text);
    CSize extent = dc.GetTextExtent(text, text.GetLength());

    // The control takes the size of its text, its top-left corner staying where it is.
    RECT window;
    GetWindowRect(m_hWnd, &window);
    POINT topLeft{window.left, window.top};
    // MoveWindow expects a child's position in the parent's client coordinates, while
    // GetWindowRect gives screen ones.
    if (CWnd* parent = GetParent())
        ScreenToClient(parent->m_hWnd, &topLeft);
    // FALSE asks for no repaint, as this paint is already under way.
    MoveWindow(m_hWnd, topLeft.x, topLeft.y, extent.cx + 2 * kMargin, extent.cy + 2 * kMargin,
               FALSE);
    GetClientRect(&client);
    dc.SetBoundsRect(&client, DCB_DISABLE);
    // Filled again because the client area may just have changed size.
    dc.FillSolidRect(&client, m_crBackground);

    COLORREF color = m_crNormal;
    if (m_bHovering)
        color = m_bPressed ? m_crPressed : m_crHover;
    // At rest the underline takes the background colour: no underline shows.
    COLORREF underline = m_bHovering || m_bUnderlineAlways ? color : m_crBackground;
    CPen pen(PS_SOLID, 1, underline);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.SetTextColor(color);
    // For text 80 by 16 the control becomes 84 by 20; without a border y is (20 - 16) / 2 = 2 and
    // the underline lies at 18, inside the control.
    int y = (client.Height() - extent.cy) / 2;
    dc.TextOut(1, y, text, text.GetLength());
    dc.MoveTo(1, y + extent.cy);
    dc.LineTo(1 + extent.cx, y + extent.cy);

    // The pen is local, so it must be out of the device context before it is destroyed.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
    dc.RestoreDC(saved);
}
