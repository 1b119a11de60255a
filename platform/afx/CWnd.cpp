#include "CWnd.h"

#include "AfxGuiThread.h"
#include "AfxResources.h"
#include "AfxWidgets.h"
#include "CAfxServices.h"
#include "CMenu.h"
#include "CWinApp.h"

#include <QApplication>
#include <QTimer>


namespace {
QString ToQt(LPCSTR s) {
    return QString::fromLocal8Bit(s ? s : "");
}
} // namespace

LRESULT AfxCallWndProc(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CAfxServices* services = AfxGetServices();
    if (!services)
        return pWnd->WindowProc(message, wParam, lParam);
    // The window's own procedure, handed to the services that deliver the message.
    CAfxServices::WindowProcFn windowProc = [](CWnd* wnd, UINT msg, WPARAM w, LPARAM l) {
        return wnd->WindowProc(msg, w, l);
    };
    return services->DeliverMessage(pWnd, message, wParam, lParam, windowProc);
}

void AfxNotifyParent(QWidget* w, UINT nCode) {
    AfxControlData* d = AfxDataOf(w);
    if (d && d->pNotify)
        AfxCallWndProc(d->pNotify, WM_COMMAND, MAKEWPARAM(d->nID, nCode),
                       reinterpret_cast<LPARAM>(AfxHandle(w)));
}

// Leaves the widget alive and clears its link only if it still names this object, since
// AfxSetWndOf may have given the widget to another one. Afterwards FromHandle finds no object, and
// messages still queued are dropped.
CWnd::~CWnd() {
    if (QWidget* w = AfxWidget(m_hWnd))
        if (AfxWndOf(w) == this)
            AfxSetWndOf(w, nullptr);
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    return AfxWndOf(AfxWidget(hWnd));
}

CWnd* CWnd::GetDlgItem(int nID) const {
    CWnd* found = nullptr;
    AfxCallOnGuiThread([&] {
        QWidget* w = AfxWidget(m_hWnd);
        if (!w)
            return;
        // A dialog's controls are the children of its client area; nested dialogs are not searched.
        QWidget* parent = AfxClientOf(w) ? AfxClientOf(w) : w;
        // Only direct children count, so the inner widgets of a composite control are never
        // matched.
        for (QWidget* child :
             parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            AfxControlData* data = AfxDataOf(child);
            if (data && data->nID == nID && data->kind != AfxKind::Dialog) {
                found = data->pWnd;
                return;
            }
        }
    });
    return found;
}

int CWnd::GetDlgCtrlID() const {
    int id = 0;
    AfxCallOnGuiThread([&] {
        if (AfxControlData* data = AfxDataOf(AfxWidget(m_hWnd)))
            id = data->nID;
    });
    return id;
}

CWnd* CWnd::GetParent() const {
    CWnd* parent = nullptr;
    AfxCallOnGuiThread([&] {
        if (AfxControlData* data = AfxDataOf(AfxWidget(m_hWnd)))
            parent = data->kind == AfxKind::Dialog ? nullptr : data->pNotify;
    });
    return parent;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    BOOL wasDisabled = FALSE;
    AfxCallOnGuiThread([&] {
        if (QWidget* w = AfxWidget(m_hWnd)) {
            // Must be read before setEnabled overwrites the state.
            wasDisabled = !w->isEnabledTo(w->window()) || !w->isEnabled();
            w->setEnabled(bEnable != FALSE);
        }
    });
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    BOOL enabled = FALSE;
    AfxCallOnGuiThread([&] {
        // A control is checked only up to its window: one that is enabled itself reports TRUE even
        // while its dialog is disabled.
        if (QWidget* w = AfxWidget(m_hWnd))
            enabled = w->isWindow() ? w->isEnabled() : w->isEnabledTo(w->window());
    });
    return enabled;
}

BOOL CWnd::IsWindowVisible() const {
    BOOL visible = FALSE;
    AfxCallOnGuiThread([&] {
        if (QWidget* w = AfxWidget(m_hWnd))
            visible = w->isVisible();
    });
    return visible;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    BOOL wasVisible = FALSE;
    AfxCallOnGuiThread([&] {
        QWidget* w = AfxWidget(m_hWnd);
        if (!w)
            return;
        wasVisible = w->isVisible();
        // Any value other than SW_HIDE shows the window.
        if (nCmdShow == SW_HIDE)
            w->hide();
        else
            w->show();
    });
    return wasVisible;
}

void CWnd::SetWindowText(LPCSTR lpszString) {
    // The pointer stays valid for the handler because SendMessage returns only after the handler
    // has run.
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString ? lpszString : ""));
}

void CWnd::GetWindowText(CString& rString) const {
    CWnd* self = const_cast<CWnd*>(this);
    // Lengths are bytes without the terminator: for a 5-byte title the buffer and wParam are 6,
    // WM_GETTEXT copies 5 bytes plus the zero and returns 5, which ReleaseBuffer takes as the
    // final length.
    int length = static_cast<int>(self->SendMessage(WM_GETTEXTLENGTH));
    char* buffer = rString.GetBuffer(length + 1);
    LRESULT got = self->SendMessage(WM_GETTEXT, static_cast<WPARAM>(length + 1),
                                    reinterpret_cast<LPARAM>(buffer));
    rString.ReleaseBuffer(static_cast<int>(got));
}

int CWnd::GetWindowTextLength() const {
    return static_cast<int>(const_cast<CWnd*>(this)->SendMessage(WM_GETTEXTLENGTH));
}

CWnd* CWnd::SetFocus() {
    CWnd* previous = nullptr;
    AfxCallOnGuiThread([&] {
        // Asked before setFocus, which would change the answer.
        previous = GetFocus();
        if (QWidget* w = AfxWidget(m_hWnd))
            w->setFocus(Qt::OtherFocusReason);
    });
    return previous;
}

CWnd* CWnd::GetFocus() {
    CWnd* focus = nullptr;
    AfxCallOnGuiThread([&] {
        QWidget* w = QApplication::focusWidget();
        if (!w) {
            // Without an active window (offscreen, or the desktop gave focus elsewhere) the
            // focus is the one the active, modal or main window would give back.
            QWidget* top = QApplication::activeModalWidget();
            if (!top)
                top = QApplication::activeWindow();
            if (!top)
                if (CWnd* main = AfxGetMainWnd())
                    top = AfxWidget(main->m_hWnd);
            if (!top) // else the last shown dialog of the layer that has a focus widget
                for (QWidget* candidate : QApplication::topLevelWidgets())
                    if (candidate->isVisible() && AfxWndOf(candidate) && candidate->focusWidget())
                        top = candidate;
            w = top ? top->focusWidget() : nullptr;
        }
        // A combo box or list view gives focus to an inner widget at times; report the control.
        while (w && !AfxWndOf(w))
            w = w->parentWidget();
        focus = AfxWndOf(w);
    });
    return focus;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Runs even when no widget is attached: map handlers still get the message, and DefWindowProc
    // then returns 0.
    AfxCallOnGuiThread([&] { result = AfxCallWndProc(this, message, wParam, lParam); });
    return result;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hWnd = m_hWnd;
    if (!hWnd)
        return FALSE;
    // Captures the handle instead of this, so an object deleted before delivery is not touched.
    // The parameters are copied as numbers; memory that lParam points to must live until the
    // handler has run.
    auto deliver = [hWnd, message, wParam, lParam] {
        if (CWnd* pWnd = FromHandle(hWnd))
            AfxCallWndProc(pWnd, message, wParam, lParam);
    };
    // On the GUI thread a posted event carries it; other threads use the calls queue.
    if (AfxIsGuiThread() && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), deliver);
    else
        AfxPostToGuiThread(deliver);
    return TRUE;
}

CMenu* CWnd::GetMenu() const {
    return m_pMenu;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
    return bBigIcon ? m_hIconBig : m_hIconSmall;
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    AfxCallOnGuiThread([&] {
        QWidget* w = AfxWidget(m_hWnd);
        if (!w) {
            *lpRect = RECT();
            return;
        }
        // A dialog's client area lies below its menu bar.
        if (QWidget* client = AfxClientOf(w))
            w = client;
        // The origin is always 0,0, so right and bottom are the size: a 300 by 200 client area
        // gives 0, 0, 300, 200.
        lpRect->left = lpRect->top = 0;
        lpRect->right = w->width();
        lpRect->bottom = w->height();
    });
}

void CWnd::Invalidate(BOOL) {
    AfxCallOnGuiThread([&] {
        if (QWidget* w = AfxWidget(m_hWnd))
            w->update();
    });
}

void CWnd::WinHelp(DWORD_PTR, UINT) {}

void CWnd::OnDropFiles(const std::vector<CString>&) {}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (m_hWnd || !hWnd)
        return FALSE;
    // Records the handle only; the widget's link back to its object is set by AfxSetWndOf.
    m_hWnd = hWnd;
    return TRUE;
}

HWND CWnd::UnsubclassWindow() {
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    return h;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam))
            return 0;
        return DefWindowProc(message, wParam, lParam);
    }
    // A map handler replaces the default behaviour; one that also wants it must call DefWindowProc
    // itself.
    if (const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0))
        return entry->pfn(this, wParam, lParam);
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    // Widens 0xFFFF so that a control id of -1 matches as a UINT. For example, wParam 0x03000065
    // routes id 101 with notification 0x300.
    return OnCmdMsg(LOWORD(wParam) == 0xFFFF ? static_cast<UINT>(-1) : LOWORD(wParam),
                    HIWORD(wParam));
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* w = AfxWidget(m_hWnd);
    if (!w)
        return 0;
    switch (message) {
    case WM_SETICON: {
        HICON& slot = wParam == ICON_BIG ? m_hIconBig : m_hIconSmall;
        HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        // Only a top-level window shows the icon; a control just stores it for GetIcon. A null
        // icon empties the slot but leaves the widget's icon unchanged.
        if (w->isWindow() && slot)
            w->setWindowIcon(AfxIconOf(slot));
        return reinterpret_cast<LRESULT>(previous);
    }
    }
    // Messages not listed here end with 0 for a top-level window and do not reach AfxControlProc.
    if (w->isWindow()) {
        switch (message) {
        case WM_SETTEXT:
            w->setWindowTitle(ToQt(reinterpret_cast<LPCSTR>(lParam)));
            return TRUE;
        case WM_GETTEXTLENGTH:
            return w->windowTitle().toLocal8Bit().size();
        case WM_GETTEXT: {
            QByteArray text = w->windowTitle().toLocal8Bit();
            // wParam counts the terminator: a 5-byte title with wParam 4 gives n = 3, so three
            // bytes and a zero are written. With wParam 0, n would be -1, hence the return before
            // the copy.
            auto n = std::min<qsizetype>(text.size(), static_cast<qsizetype>(wParam) - 1);
            if (wParam == 0)
                return 0;
            std::copy_n(text.constData(), n, reinterpret_cast<char*>(lParam));
            reinterpret_cast<char*>(lParam)[n] = '\0';
            return n;
        }
        }
        return 0;
    }
    bool handled = false;
    return AfxControlProc(w, message, wParam, lParam, &handled);
}
