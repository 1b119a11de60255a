/*
 * Shows a label as the tooltip of one tool window, driven by two single-shot timers and the mouse
 * messages its owner relays. A move starts the initial timer, whose timeout shows the tip and
 * starts the auto-pop timer, whose timeout hides it again. The waitForLeave flag then blocks
 * further tips until the tool reports that the pointer left. Create must come before AddTool, and
 * both before RelayEvent has any effect.
 */
#include "CToolTipCtrl.h"

#include "AfxWidgets.h"

#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

struct AfxToolTipState {
    // The parent widget may delete the label first; QPointer then turns null, which the methods
    // test before they use it.
    QPointer<QLabel> tip;
    AfxControlData data;
    QTimer initial, autopop;
    HWND tool = nullptr;
    QString text;
    int delayInitial = 500, delayAutoPop = 5000, delayReshow = 100;
    // After the auto-pop, the tip stays away until the pointer has left the tool.
    bool waitForLeave = false;
};

CToolTipCtrl::CToolTipCtrl() : m_pState(std::make_unique<AfxToolTipState>()) {
    AfxToolTipState* s = m_pState.get();
    // The delays are promised to the user: coarse timers could end them up to 5 % early.
    for (QTimer* timer : {&s->initial, &s->autopop}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    // Capturing the raw state pointer works because the timers are members of that state, so their
    // connections end with it.
    QObject::connect(&s->initial, &QTimer::timeout, [s] {
        QWidget* tool = AfxWidget(s->tool);
        if (!s->tip || !tool || s->text.isEmpty())
            return;
        // The pointer may have moved off the tool during the delay, so its position is checked
        // again before the tip is shown.
        if (!tool->rect().contains(tool->mapFromGlobal(QCursor::pos())))
            return;
        s->tip->setText(s->text);
        s->tip->adjustSize();
        s->tip->move(QCursor::pos() + QPoint(0, 20));
        s->tip->show();
        s->autopop.start(s->delayAutoPop);
    });
    QObject::connect(&s->autopop, &QTimer::timeout, [s] {
        if (s->tip)
            s->tip->hide();
        s->waitForLeave = true;
    });
}

CToolTipCtrl::~CToolTipCtrl() {
    // QPointer does not own the label, so it is deleted here, while the state holding its
    // registered control data still exists. If the parent already deleted it, this deletes null.
    delete m_pState->tip.data();
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD) {
    QWidget* parent = pParentWnd ? AfxWidget(pParentWnd->m_hWnd) : nullptr;
    if (!parent)
        return FALSE;
    AfxToolTipState* s = m_pState.get();
    // Recreating drops the old tip along with its pending timers, tool and text, so AddTool has to
    // be called again. The delays set earlier are kept.
    delete s->tip.data();
    s->initial.stop();
    s->autopop.stop();
    s->tool = nullptr;
    s->text.clear();
    s->waitForLeave = false;
    auto* tip = new QLabel(parent, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
    tip->setPalette(QToolTip::palette());
    tip->setFont(QToolTip::font());
    tip->setMargin(2);
    tip->setFrameStyle(QFrame::Box | QFrame::Plain);
    s->tip = tip;
    s->data.pWnd = this;
    m_hWnd = AfxHandle(tip);
    AfxRegisterWidget(tip, &s->data, this);
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText) {
    if (!m_pState->tip || !pWnd || !pWnd->m_hWnd)
        return FALSE;
    // The tool is set before its text because UpdateTipText ignores any window that is not the
    // current tool. A later AddTool call replaces the earlier tool.
    m_pState->tool = pWnd->m_hWnd;
    // LPSTR_TEXTCALLBACKA is a marker and not a readable address, so it becomes null, meaning
    // empty text, before anything reads it.
    UpdateTipText(lpszText == LPSTR_TEXTCALLBACKA ? nullptr : lpszText, pWnd);
    return TRUE;
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd) {
    AfxToolTipState* s = m_pState.get();
    if (!pWnd || pWnd->m_hWnd != s->tool)
        return;
    s->text = QString::fromLocal8Bit(lpszText ? lpszText : "");
    if (s->tip && s->tip->isVisible()) {
        s->tip->setText(s->text);
        s->tip->adjustSize();
    }
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd) const {
    bool isTool = pWnd && pWnd->m_hWnd == m_pState->tool;
    str = isTool ? CString(m_pState->text.toLocal8Bit().constData()) : CString();
}

void CToolTipCtrl::SetDelayTime(DWORD dwDuration, int iTime) {
    AfxToolTipState* s = m_pState.get();
    switch (dwDuration) {
    case TTDT_INITIAL:
        s->delayInitial = iTime;
        break;
    case TTDT_AUTOPOP:
        s->delayAutoPop = iTime;
        break;
    case TTDT_RESHOW:
        s->delayReshow = iTime;
        break;
    case TTDT_AUTOMATIC:
        // A non-negative iTime sets all three in proportion: 400 gives 400, 4000 and 80 ms. Timers
        // already running keep their old interval.
        s->delayInitial = iTime < 0 ? 500 : iTime;
        s->delayAutoPop = iTime < 0 ? 5000 : iTime * 10;
        s->delayReshow = iTime < 0 ? 100 : iTime / 5;
        break;
    }
}

int CToolTipCtrl::GetDelayTime(DWORD dwDuration) const {
    switch (dwDuration) {
    case TTDT_INITIAL:
        return m_pState->delayInitial;
    case TTDT_AUTOPOP:
        return m_pState->delayAutoPop;
    case TTDT_RESHOW:
        return m_pState->delayReshow;
    }
    return 0;
}

void CToolTipCtrl::RelayEvent(LPMSG lpMsg) {
    AfxToolTipState* s = m_pState.get();
    if (!lpMsg || !s->tip || lpMsg->hwnd != s->tool)
        return;
    switch (lpMsg->message) {
    case WM_MOUSEMOVE:
        // The pointer rests on the tool: the tip comes after the initial delay, once.
        if (!s->tip->isVisible() && !s->waitForLeave)
            s->initial.start(s->delayInitial);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        Pop();
        // Pop alone would let the next move start the timer again; the flag keeps the tip away
        // after a click until WM_MOUSELEAVE clears it.
        s->waitForLeave = true;
        break;
    case WM_MOUSELEAVE:
        Pop();
        s->waitForLeave = false;
        break;
    }
}

void CToolTipCtrl::Pop() {
    AfxToolTipState* s = m_pState.get();
    s->initial.stop();
    s->autopop.stop();
    if (s->tip)
        s->tip->hide();
}

BOOL CToolTipCtrl::IsTipVisible() const {
    return m_pState->tip && m_pState->tip->isVisible() ? TRUE : FALSE;
}
