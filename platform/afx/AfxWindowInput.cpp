/*
 * Feeds a widget's Qt events to a CWnd as window messages and builds Win32-style calls for timers,
 * capture, cursor, coordinates and style bits on Qt widgets. AfxHookWindowMessages puts a
 * MessageRoute on the widget as an event filter: mouse events pass Input and its pre-translate
 * callback, while paint, enable and timer messages go straight to Dispatch. Two shared maps find
 * the route by window or by widget. Timers and leave tracking need a hooked window; the
 * coordinate, capture and style calls need just a live widget.
 */
#include "AfxWindowInput.h"

#include "AfxGuiThread.h"
#include "AfxWidgets.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QTimer>

#include <map>

namespace {

const char* const kStyleProperty = "afxStyle";

class MessageRoute;

// The maps are never destroyed, so a route that dies during process exit can still take itself out
// of them.
std::map<CWnd*, MessageRoute*>& RoutesByWnd() {
    static auto* routes = new std::map<CWnd*, MessageRoute*>;
    return *routes;
}
std::map<QWidget*, MessageRoute*>& RoutesByWidget() {
    static auto* routes = new std::map<QWidget*, MessageRoute*>;
    return *routes;
}

// The widget whose routed mouse message is being handled (the target of SetCursor).
QPointer<QWidget>& CurrentMessageWidget() {
    // A QPointer turns null by itself if a handler deletes the widget.
    static QPointer<QWidget> widget;
    return widget;
}

// Qt leaves the released button out of buttons(), so a WM_LBUTTONUP comes without MK_LBUTTON.
WPARAM KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// The area a window's client coordinates refer to: a dialog's client widget, else the widget.
QWidget* ClientArea(QWidget* w) {
    for (QObject* child : w->children())
        if (auto* client = dynamic_cast<AfxClientWidget*>(child))
            return client;
    return w;
}

// Ties one widget to one CWnd. The widget is the QObject parent and deletes the route with itself;
// the CWnd is not owned and must outlive the route, because Bound() reads its handle.
class MessageRoute : public QObject {
public:
    MessageRoute(QWidget* widget, CWnd* pWnd, AfxPreTranslate preTranslate)
        : QObject(widget), m_pWidget(widget), m_pWnd(pWnd),
          m_preTranslate(std::move(preTranslate)) {
        RoutesByWnd()[pWnd] = this;
        RoutesByWidget()[widget] = this;
        // Without tracking, Qt reports moves only while a button is down, and plain hovering would
        // give no WM_MOUSEMOVE.
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
    ~MessageRoute() override {
        auto byWnd = RoutesByWnd().find(m_pWnd);
        if (byWnd != RoutesByWnd().end() && byWnd->second == this)
            RoutesByWnd().erase(byWnd);
        // The widget may already be under destruction here, so its pointer serves as a map key and
        // is not dereferenced.
        auto byWidget = RoutesByWidget().find(m_pWidget);
        if (byWidget != RoutesByWidget().end() && byWidget->second == this)
            RoutesByWidget().erase(byWidget);
    }

    // The object still stands for the widget (a dialog unbinds its controls when it closes).
    bool Bound() const { return m_pWnd->m_hWnd == AfxHandle(m_pWidget); }

    // The previous widget is put back afterwards, so a message handled inside another handler does
    // not change SetCursor's target for the outer one. Nothing after the call reads a member.
    void Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
        QPointer<QWidget> previous = CurrentMessageWidget();
        CurrentMessageWidget() = m_pWidget;
        AfxCallWndProc(m_pWnd, message, wParam, lParam);
        CurrentMessageWidget() = previous;
    }

    void Input(UINT message, WPARAM wParam, QPoint local) {
        MSG msg;
        msg.hwnd = AfxHandle(m_pWidget);
        msg.message = message;
        msg.wParam = wParam;
        // Each coordinate keeps 16 bits: x = -3, possible while the mouse is grabbed, is packed as
        // 0xFFFD, and GET_X_LPARAM turns it back into -3.
        msg.lParam = MAKELPARAM(local.x(), local.y());
        msg.time = static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch());
        QPoint global = QCursor::pos();
        msg.pt.x = global.x();
        msg.pt.y = global.y();
        // A true result consumes the message; otherwise the values in msg after the callback are
        // the ones dispatched.
        if (m_preTranslate && m_preTranslate(&msg))
            return;
        Dispatch(msg.message, msg.wParam, msg.lParam);
    }

    void SetTimer(UINT_PTR id, UINT elapse) {
        // A new id creates a null slot that is filled through the reference; a known id keeps its
        // timer, and start() restarts it with the new interval.
        QTimer*& timer = m_timers[id];
        if (!timer) {
            timer = new QTimer(this);
            QObject::connect(timer, &QTimer::timeout, this, [this, id] {
                // The timer keeps running after the object lets go of the widget, but its ticks
                // are dropped.
                if (Bound())
                    Dispatch(WM_TIMER, id, 0);
            });
        }
        timer->start(static_cast<int>(elapse));
    }
    bool KillTimer(UINT_PTR id) {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return false;
        // The timer may be the one whose timeout is being handled: stop it, delete it later.
        it->second->stop();
        it->second->deleteLater();
        // With the slot gone, a SetTimer for the same id in the same handler gets a fresh QTimer,
        // not the one awaiting deletion.
        m_timers.erase(it);
        return true;
    }

    QWidget* m_pWidget;
    CWnd* m_pWnd;
    AfxPreTranslate m_preTranslate;
    bool m_bTrackLeave = false;
    // Points to a painter on eventFilter's stack during WM_PAINT and is null otherwise, so a
    // pointer from AfxRoutedPainter must not be kept.
    QPainter* m_pPainter = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_pWidget || !Bound())
            return false;
        switch (event->type()) {
        case QEvent::Paint: {
            // A window without a WM_PAINT entry lets the widget paint itself; with one, returning
            // true suppresses the widget's own painting.
            if (!m_pWnd->FindMessageEntry(WM_PAINT, 0, 0))
                return false;
            QPainter painter(m_pWidget);
            m_pPainter = &painter;
            Dispatch(WM_PAINT, 0, 0);
            m_pPainter = nullptr;
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            Input(WM_MOUSEMOVE, KeyFlags(mouse->buttons(), mouse->modifiers()),
                  mouse->position().toPoint());
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Other buttons go to the widget itself and reach the window just as flags in wParam.
            if (mouse->button() != Qt::LeftButton)
                return false;
            UINT message = event->type() == QEvent::MouseButtonPress     ? WM_LBUTTONDOWN
                           : event->type() == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                                                                         : WM_LBUTTONDBLCLK;
            Input(message, KeyFlags(mouse->buttons(), mouse->modifiers()),
                  mouse->position().toPoint());
            return true;
        }
        case QEvent::Leave:
            // The flag is cleared before Input runs, so a handler that asks for tracking again is
            // not undone.
            if (m_bTrackLeave) {
                m_bTrackLeave = false; // one notice per request, as the platform gives it
                Input(WM_MOUSELEAVE, 0, m_pWidget->mapFromGlobal(QCursor::pos()));
            }
            return false;
        case QEvent::EnabledChange:
            // Qt sends this event after the change, so isEnabled() gives the new state.
            Dispatch(WM_ENABLE, m_pWidget->isEnabled() ? TRUE : FALSE, 0);
            return false;
        default:
            return false;
        }
    }

private:
    std::map<UINT_PTR, QTimer*> m_timers;
};

// AfxWidget rejects dead handles before the map is searched; a route whose object has let go of
// the widget counts as none.
MessageRoute* RouteOf(HWND hWnd) {
    QWidget* w = AfxWidget(hWnd);
    auto it = w ? RoutesByWidget().find(w) : RoutesByWidget().end();
    return it == RoutesByWidget().end() || !it->second->Bound() ? nullptr : it->second;
}

// An HCURSOR is the address of one of these: LoadCursor hands out static ones and SetCursor casts
// back.
struct AfxCursor {
    Qt::CursorShape shape;
};

} // namespace

BOOL AfxHookWindowMessages(CWnd* pWnd, AfxPreTranslate preTranslate) {
    QWidget* w = pWnd ? AfxWidget(pWnd->m_hWnd) : nullptr;
    if (!w)
        return FALSE;
    // Two removals are needed: this window may have a route on another widget, and this widget may
    // have a route to another object. The second lookup comes after the first delete because that
    // delete may erase the entry it would find.
    AfxUnhookWindowMessages(pWnd);
    auto old = RoutesByWidget().find(w);
    if (old != RoutesByWidget().end())
        delete old->second;
    new MessageRoute(w, pWnd, std::move(preTranslate));
    return TRUE;
}

void AfxUnhookWindowMessages(CWnd* pWnd) {
    auto it = RoutesByWnd().find(pWnd);
    // Deleting is the whole unhook: the destructor clears the map entries, Qt drops the event
    // filter, and the timers go as children.
    if (it != RoutesByWnd().end())
        delete it->second;
}

QPainter* AfxRoutedPainter(CWnd* pWnd) {
    auto it = RoutesByWnd().find(pWnd);
    return it == RoutesByWnd().end() ? nullptr : it->second->m_pPainter;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void*) {
    MessageRoute* route = RouteOf(hWnd);
    if (!route)
        return 0;
    route->SetTimer(nIDEvent, uElapse);
    return nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    MessageRoute* route = RouteOf(hWnd);
    return route && route->KillTimer(uIDEvent) ? TRUE : FALSE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* lpEventTrack) {
    MessageRoute* route = lpEventTrack ? RouteOf(lpEventTrack->hwndTrack) : nullptr;
    if (!route || !(lpEventTrack->dwFlags & TME_LEAVE))
        return FALSE;
    // TME_LEAVE arms one notice; together with TME_CANCEL it disarms it.
    route->m_bTrackLeave = !(lpEventTrack->dwFlags & TME_CANCEL);
    return TRUE;
}

HWND SetCapture(HWND hWnd) {
    // Read before the grab changes. A handle without a live widget leaves the present grab alone.
    HWND previous = GetCapture();
    if (QWidget* w = AfxWidget(hWnd))
        w->grabMouse();
    return previous;
}

BOOL ReleaseCapture() {
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    return TRUE;
}

HWND GetCapture() {
    QWidget* grabber = QWidget::mouseGrabber();
    // A grab by a widget the layer did not register is reported as no capture.
    return grabber && AfxWidget(AfxHandle(grabber)) ? AfxHandle(grabber) : nullptr;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint)
        return FALSE;
    QPoint pos = QCursor::pos();
    lpPoint->x = pos.x();
    lpPoint->y = pos.y();
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    QWidget* w = QApplication::widgetAt(QPoint(point.x, point.y));
    // Qt controls can contain inner widgets, such as a list's viewport, that have no handle here,
    // so the search climbs to the nearest registered parent.
    while (w && !AfxWidget(AfxHandle(w)))
        w = w->parentWidget();
    return w ? AfxHandle(w) : nullptr;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    QWidget* w = AfxWidget(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    // In a dialog with a menu bar, (0, 0) is the corner of the client widget below the bar, not of
    // the dialog.
    QPoint global = ClientArea(w)->mapToGlobal(QPoint(lpPoint->x, lpPoint->y));
    lpPoint->x = global.x();
    lpPoint->y = global.y();
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    QWidget* w = AfxWidget(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    QPoint local = ClientArea(w)->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
    lpPoint->x = local.x();
    lpPoint->y = local.y();
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    QWidget* w = AfxWidget(hWnd);
    if (!w || !lpRect)
        return FALSE;
    QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
    lpRect->left = topLeft.x();
    lpRect->top = topLeft.y();
    // Right and bottom lie one past the last pixel: 200 by 100 at (10, 20) gives 10, 20, 210, 120.
    lpRect->right = topLeft.x() + w->width();
    lpRect->bottom = topLeft.y() + w->height();
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    QWidget* w = AfxWidget(hWnd);
    if (!w)
        return FALSE;
    w->setGeometry(x, y, nWidth, nHeight);
    if (bRepaint)
        w->update();
    return TRUE;
}

LONG GetWindowLongA(HWND hWnd, int nIndex) {
    QWidget* w = AfxWidget(hWnd);
    if (!w || nIndex != GWL_STYLE)
        return 0;
    QVariant stored = w->property(kStyleProperty);
    DWORD style = stored.isValid() ? stored.toUInt() : (w->isWindow() ? WS_POPUP : WS_CHILD);
    // The visible and disabled bits come from the widget's present state, whatever was stored.
    // Until a style is stored, the base is WS_POPUP for a top-level widget and WS_CHILD for
    // others.
    style &= ~static_cast<DWORD>(WS_VISIBLE | WS_DISABLED);
    if (w->isVisible())
        style |= WS_VISIBLE;
    if (!w->isEnabled())
        style |= WS_DISABLED;
    return static_cast<LONG>(style);
}

LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    QWidget* w = AfxWidget(hWnd);
    if (!w || nIndex != GWL_STYLE)
        return 0;
    // Must be read before the property is overwritten. Storing a style only records it; the widget
    // is neither shown nor disabled by it.
    LONG previous = GetWindowLongA(hWnd, nIndex);
    w->setProperty(kStyleProperty, static_cast<uint>(dwNewLong));
    return previous;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR lpCursorName) {
    static AfxCursor arrow{Qt::ArrowCursor}, hand{Qt::PointingHandCursor};
    // The names are compared as pointer values and never read as text.
    if (lpCursorName == IDC_HAND)
        return reinterpret_cast<HCURSOR>(&hand);
    if (lpCursorName == IDC_ARROW)
        return reinterpret_cast<HCURSOR>(&arrow);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR hCursor) {
    static HCURSOR current = nullptr;
    HCURSOR previous = current;
    current = hCursor;
    // The widget whose message is being handled comes first, then the mouse grabber, then whatever
    // lies under the pointer.
    QWidget* target = CurrentMessageWidget();
    if (!target)
        target = QWidget::mouseGrabber();
    if (!target)
        target = QApplication::widgetAt(QCursor::pos());
    if (target && hCursor)
        target->setCursor(reinterpret_cast<AfxCursor*>(hCursor)->shape);
    return previous;
}

int ShowCursor(BOOL bShow) {
    static int count = 0;
    int before = count;
    count += bShow ? 1 : -1;
    // Qt stacks override cursors, so one is pushed only on crossing below zero and popped only on
    // coming back: hide, hide, show, show counts -1, -2, -1, 0, pushes at the first call and pops
    // at the last.
    if (before >= 0 && count < 0)
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else if (before < 0 && count >= 0)
        QApplication::restoreOverrideCursor();
    return count;
}

COLORREF GetSysColor(int nIndex) {
    AfxEnsureGuiApplication(); // the desktop's palette comes with the application
    QPalette palette = QApplication::palette();
    QColor color;
    switch (nIndex) {
    case COLOR_BTNFACE: // dialogs are painted with the button face, so the window colour here
        color = palette.color(QPalette::Window);
        break;
    case COLOR_WINDOW:
        color = palette.color(QPalette::Base);
        break;
    case COLOR_WINDOWTEXT:
        color = palette.color(QPalette::Text);
        break;
    default:
        // An index not listed above gets the window colour too.
        color = palette.color(QPalette::Window);
    }
    return RGB(color.red(), color.green(), color.blue());
}
