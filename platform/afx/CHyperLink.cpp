#include "CHyperLink.h"

#include "AfxGuiThread.h"
#include "AfxWidgets.h"
#include "CBufferDC.h"
#include "Shell.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <optional>

namespace {
const int kLeaveCheckMs = 300;
const int kMargin = 2;          // pixels around the text when the control sizes itself
const int kFontCellHeight = 14; // "Arial", ascent plus descent in pixels

QColor ToQt(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The face of dialogs and buttons; the palette comes with the GUI application.
COLORREF ButtonFace() {
    AfxEnsureGuiApplication();
    QColor c = QApplication::palette().color(QPalette::Window);
    return RGB(c.red(), c.green(), c.blue());
}

// "Arial" (the desktop's sans-serif face where it is missing), normal weight, antialiased, the
// largest pixel size whose cell is at most kFontCellHeight pixels high.
QFont LinkFont() {
    QString face = QStringLiteral("Arial");
    QFont font(QFontDatabase::hasFamily(face) ? face : QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    int size = kFontCellHeight;
    font.setPixelSize(size);
    while (size > 1 && QFontMetrics(font).height() > kFontCellHeight)
        font.setPixelSize(--size);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Hands the events of the link's label to its state; it goes with the label.
class LinkEvents : public QObject {
public:
    LinkEvents(QWidget* label, AfxLinkState* state) : QObject(label), m_pState(state) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AfxLinkState* m_pState;
};
} // namespace

// The Qt side of a link: its label, the filter on it, the tooltip and the timers.
struct AfxLinkState {
    explicit AfxLinkState(CHyperLink* link) : m_pLink(link) {
        // The tooltip's times are promised to the user: coarse timers could end them early.
        for (QTimer* timer : {&m_leaveCheck, &m_tipShow, &m_tipHide}) {
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
        }
        QObject::connect(&m_leaveCheck, &QTimer::timeout, [this] {
            if (Bound())
                m_pLink->OnTimer();
        });
        QObject::connect(&m_tipShow, &QTimer::timeout, [this] { ShowTip(); });
        QObject::connect(&m_tipHide, &QTimer::timeout, [this] {
            PopTip();
            m_bTipWaitsForLeave = true;
        });
    }
    ~AfxLinkState() { Detach(); }

    // Starts on a freshly bound label: a filter of its events and a tooltip window of its own.
    void Attach(QWidget* label) {
        Detach();
        m_pLabel = label;
        if (!label)
            return;
        label->setMouseTracking(true);
        m_pFilter = new LinkEvents(label, this);
        label->installEventFilter(m_pFilter);
        auto* tip = new QLabel(label, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
        tip->setPalette(QToolTip::palette());
        tip->setFont(QToolTip::font());
        tip->setMargin(2);
        tip->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_pTip = tip;
    }
    void Detach() {
        m_leaveCheck.stop();
        PopTip();
        m_bTipWaitsForLeave = false;
        delete m_pFilter.data();
        delete m_pTip.data();
        m_pLabel = nullptr;
    }
    bool Bound() const { return m_pLabel && m_pLink->m_hWnd == AfxHandle(m_pLabel); }

    bool Handle(QEvent* event) {
        if (!Bound())
            return false;
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::Paint:
            m_pLink->OnPaint();
            return true;
        case QEvent::Enter:
        case QEvent::MouseMove: {
            Qt::MouseButtons buttons = mouse ? mouse->buttons() : QGuiApplication::mouseButtons();
            // The pointer rests on the link: the tip comes after its delay, once.
            if (m_pTip && !m_pTip->isVisible() && !m_bTipWaitsForLeave)
                m_tipShow.start(CHyperLink::kToolTipInitialMs);
            m_pLink->OnMouseMove((buttons & Qt::LeftButton) ? TRUE : FALSE);
            return event->type() == QEvent::MouseMove;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (!mouse || mouse->button() != Qt::LeftButton)
                return false;
            if (event->type() == QEvent::MouseButtonDblClick) {
                m_pLink->OnLButtonDblClk();
                return true;
            }
            PopTip();
            m_bTipWaitsForLeave = true;
            if (event->type() == QEvent::MouseButtonPress)
                m_pLink->OnLButtonDown();
            else
                m_pLink->OnLButtonUp(m_pLabel->mapToGlobal(mouse->position().toPoint()));
            return true;
        case QEvent::Leave:
            PopTip();
            m_bTipWaitsForLeave = false;
            m_pLink->OnMouseLeave();
            return false;
        case QEvent::EnabledChange:
            m_pLink->OnEnable(m_pLabel->isEnabled() ? TRUE : FALSE);
            return false;
        default:
            return false;
        }
    }

    void ShowTip() {
        CString text = m_pLink->GetToolTipText();
        if (!Bound() || !m_pTip || text.IsEmpty() ||
            !m_pLabel->rect().contains(m_pLabel->mapFromGlobal(QCursor::pos())))
            return;
        m_pTip->setText(QString::fromLocal8Bit(text.GetString()));
        m_pTip->adjustSize();
        m_pTip->move(QCursor::pos() + QPoint(0, 20));
        m_pTip->show();
        m_tipHide.start(CHyperLink::kToolTipAutoPopMs);
    }
    void PopTip() {
        m_tipShow.stop();
        m_tipHide.stop();
        if (m_pTip)
            m_pTip->hide();
    }

    CHyperLink* m_pLink;
    QPointer<QWidget> m_pLabel;
    QPointer<QObject> m_pFilter;
    QPointer<QLabel> m_pTip;
    QTimer m_leaveCheck, m_tipShow, m_tipHide;
    bool m_bTipWaitsForLeave = false; // after the tip went by itself or on a press
    std::optional<QFont> m_font;      // made on the first paint
};

bool LinkEvents::eventFilter(QObject*, QEvent* event) {
    return m_pState->Handle(event);
}

CHyperLink::CHyperLink()
    : m_crNormal(RGB(0, 0, 255)), m_crHover(RGB(255, 0, 0)), m_crPressed(RGB(200, 0, 225)),
      m_crBackground(ButtonFace()), m_pState(std::make_unique<AfxLinkState>(this)) {}

CHyperLink::~CHyperLink() = default;

void DDX_Control(CDataExchange* pDX, int nIDC, CHyperLink& rControl) {
    bool wasBound = rControl.m_hWnd != nullptr;
    DDX_Control(pDX, nIDC, static_cast<CWnd&>(rControl));
    if (!wasBound && rControl.m_hWnd)
        rControl.PreSubclassWindow();
}

void CHyperLink::SetURL(LPCSTR lpszURL) {
    m_bHasURL = lpszURL != nullptr;
    m_strURL = lpszURL;
    QLabel* tip = m_pState->m_pTip;
    if (tip && tip->isVisible()) {
        tip->setText(QString::fromLocal8Bit(m_strURL.GetString()));
        tip->adjustSize();
    }
}

CString CHyperLink::GetToolTipText() const {
    return m_bHasURL ? m_strURL : CString();
}

BOOL CHyperLink::IsToolTipVisible() const {
    QLabel* tip = m_pState->m_pTip;
    return tip && tip->isVisible() ? TRUE : FALSE;
}

void CHyperLink::PreSubclassWindow() {
    m_pState->Attach(AfxWidget(m_hWnd));
    // A new window starts at rest, whatever the last one was doing when it closed.
    m_bHovering = m_bPressed = m_bPressedHere = FALSE;
    OnEnable(IsWindowEnabled());
}

void CHyperLink::OnEnable(BOOL bEnable) {
    m_bDisabled = !bEnable;
    if (QWidget* label = AfxWidget(m_hWnd)) {
        if (bEnable)
            label->setCursor(Qt::PointingHandCursor);
        else
            label->unsetCursor();
    }
}

void CHyperLink::OnMouseMove(BOOL bLeftButton) {
    if (m_bHovering)
        return;
    m_bHovering = TRUE;
    m_bPressed = bLeftButton;
    Invalidate(FALSE);
}

void CHyperLink::Press() {
    m_bPressed = TRUE;
    m_bPressedHere = TRUE;
    Invalidate(FALSE);
    QWidget* label = AfxWidget(m_hWnd);
    if (!label)
        return;
    QPoint topLeft = label->mapToGlobal(QPoint(0, 0));
    m_rcPress = CRect(topLeft.x(), topLeft.y(), topLeft.x() + label->width(),
                      topLeft.y() + label->height());
}

void CHyperLink::OnLButtonDown() {
    Press();
}

void CHyperLink::OnLButtonDblClk() {
    Press();
}

void CHyperLink::OnLButtonUp(const QPoint& screenPoint) {
    m_bPressed = FALSE;
    // A click is a press on this control that ends inside the rectangle it started in (edges
    // included); a press dragged outside and released there, or a release without a press here
    // (the rectangle would be stale), opens nothing.
    BOOL pressedHere = m_bPressedHere;
    m_bPressedHere = FALSE;
    m_bHovering = screenPoint.x() >= m_rcPress.left && screenPoint.x() <= m_rcPress.right &&
                  screenPoint.y() >= m_rcPress.top && screenPoint.y() <= m_rcPress.bottom;
    Invalidate(FALSE);
    if (!IsWindowEnabled() || !m_bHovering || !pressedHere)
        return;
    if (m_bHasURL && m_bOpenOnClick)
        ShellExecuteA(nullptr, "open", m_strURL, nullptr, nullptr, SW_SHOWDEFAULT);
    CWnd* parent = GetParent();
    int id = GetDlgCtrlID();
    if (parent && id != 0)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CHyperLink::IsPointerOnLink() const {
    QWidget* label = AfxWidget(m_hWnd);
    if (!label)
        return FALSE;
    QPoint cursor = QCursor::pos();
    QWidget* under = QApplication::widgetAt(cursor);
    bool inside = label->rect().contains(label->mapFromGlobal(cursor));
    return inside && (under == label || (under && under == m_pState->m_pTip)) ? TRUE : FALSE;
}

void CHyperLink::OnMouseLeave() {
    m_bHovering = FALSE;
    // The tooltip covering the link makes the label lose the pointer too: look again shortly
    // before redrawing.
    if (IsPointerOnLink())
        m_pState->m_leaveCheck.start(kLeaveCheckMs);
    else
        Invalidate(FALSE);
}

void CHyperLink::OnTimer() {
    if (m_bPressed || IsPointerOnLink())
        return;
    m_bHovering = FALSE;
    Invalidate(FALSE);
}

void CHyperLink::OnPaint() {
    QWidget* label = AfxWidget(m_hWnd);
    if (!label)
        return;
    if (!m_pState->m_font)
        m_pState->m_font = LinkFont();
    const QFont& font = *m_pState->m_font;
    QFontMetrics metrics(font);
    CString text;
    GetWindowText(text);
    QString shown = QString::fromLocal8Bit(text.GetString());
    int textWidth = metrics.horizontalAdvance(shown), textHeight = metrics.height();

    // The control takes the size of its text, its top-left corner staying where it is; the
    // next paint shows it whole.
    label->resize(textWidth + 2 * kMargin, textHeight + 2 * kMargin);
    CBufferDC dc(this);
    QPainter& painter = dc.Painter();
    painter.fillRect(label->rect(), ToQt(m_crBackground));

    COLORREF color = m_crNormal;
    if (m_bHovering)
        color = m_bPressed ? m_crPressed : m_crHover;
    // At rest the underline takes the background colour: no underline shows.
    COLORREF underline = m_bHovering || m_bUnderlineAlways ? color : m_crBackground;
    int y = (label->height() - textHeight) / 2;
    painter.setFont(font);
    painter.setPen(ToQt(color));
    painter.drawText(QPoint(1, y + metrics.ascent()), shown);
    // One pixel high and as wide as the text, just below it.
    painter.setPen(QPen(ToQt(underline), 1, Qt::SolidLine, Qt::FlatCap));
    if (textWidth > 0)
        painter.drawLine(QPointF(1, y + textHeight), QPointF(textWidth, y + textHeight));
}
