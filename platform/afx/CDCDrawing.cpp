// CDC's text and line drawing and its saved states; the paint set-up lives in CDC.cpp.
#include "CDC.h"

#include "CFont.h"
#include "CPen.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {
QColor ToQt(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The application font stands in for a missing font, so text can be measured before one is
// selected.
QFont FontOf(const CFont* pFont) {
    return pFont && pFont->GetQtFont() ? *pFont->GetQtFont() : QApplication::font();
}

QPen PenOf(const CPen* pPen) {
    if (!pPen || !pPen->m_bCreated)
        return QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap);
    Qt::PenStyle style = pPen->m_nStyle == PS_DASH   ? Qt::DashLine
                         : pPen->m_nStyle == PS_DOT  ? Qt::DotLine
                         : pPen->m_nStyle == PS_NULL ? Qt::NoPen
                                                     : Qt::SolidLine;
    return QPen(ToQt(pPen->m_crColor), pPen->m_nWidth, style, Qt::FlatCap);
}
} // namespace

// The choice is recorded even without a painter, so GetTextExtent measures in this font outside a
// paint too.
CFont* CDC::SelectObject(CFont* pFont) {
    CFont* previous = m_state.pFont;
    m_state.pFont = pFont;
    ApplyState();
    return previous;
}

CPen* CDC::SelectObject(CPen* pPen) {
    CPen* previous = m_state.pPen;
    m_state.pPen = pPen;
    ApplyState();
    return previous;
}

// Mode and colours need no ApplyState call: TextOut reads them from the state each time it draws.
int CDC::SetBkMode(int nBkMode) {
    int previous = m_state.nBkMode;
    m_state.nBkMode = nBkMode;
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF crColor) {
    COLORREF previous = m_state.crBk;
    m_state.crBk = crColor;
    return previous;
}

COLORREF CDC::SetTextColor(COLORREF crColor) {
    COLORREF previous = m_state.crText;
    m_state.crText = crColor;
    return previous;
}

// Null text is measured as empty, whatever nCount says: width 0, but still the height of one line.
CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const {
    QFontMetrics metrics(FontOf(m_state.pFont));
    QString text = QString::fromLocal8Bit(lpszString ? lpszString : "", lpszString ? nCount : 0);
    return CSize(metrics.horizontalAdvance(text), metrics.height());
}

BOOL CDC::TextOut(int x, int y, LPCSTR lpszString, int nCount) {
    if (!m_pPainter || !lpszString)
        return FALSE;
    QString text = QString::fromLocal8Bit(lpszString, nCount);
    QFontMetrics metrics(m_pPainter->font());
    if (m_state.nBkMode == OPAQUE)
        m_pPainter->fillRect(x, y, metrics.horizontalAdvance(text), metrics.height(),
                             ToQt(m_state.crBk));
    // Text is drawn in the text colour, not the pen's; the pen stays for lines.
    QPen pen = m_pPainter->pen();
    m_pPainter->setPen(ToQt(m_state.crText));
    // Qt places text by its baseline, hence the added ascent: a cell top at 10 with an ascent of
    // 12 puts the baseline at 22.
    m_pPainter->drawText(QPoint(x, y + metrics.ascent()), text);
    m_pPainter->setPen(pen);
    return TRUE;
}

CPoint CDC::MoveTo(int x, int y) {
    CPoint previous(m_state.pos.x, m_state.pos.y);
    m_state.pos.x = x;
    m_state.pos.y = y;
    return previous;
}

// The current position moves even when nothing can be drawn, so a following LineTo starts from the
// right place.
BOOL CDC::LineTo(int x, int y) {
    POINT from = m_state.pos;
    m_state.pos.x = x;
    m_state.pos.y = y;
    if (!m_pPainter)
        return FALSE;
    if (from.x == x && from.y == y)
        return TRUE;
    // The end point itself is left out; a line one pixel long covers its start only.
    int dx = x - from.x, dy = y - from.y;
    // Counts pixel steps along the longer axis and stops one short: from (0,0) to (10,5) there are
    // 10 steps and the line ends at (9,4.5). The equal-points test above keeps steps from being 0,
    // which the division needs.
    int steps = std::max(std::abs(dx), std::abs(dy));
    QPointF end(from.x + dx * (steps - 1) / double(steps),
                from.y + dy * (steps - 1) / double(steps));
    m_pPainter->drawLine(QPointF(from.x, from.y), end);
    return TRUE;
}

int CDC::SaveDC() {
    m_saved.push_back(m_state);
    return static_cast<int>(m_saved.size());
}

// Positive numbers count from 1 and negative ones back from the newest: with three saved states, 3
// and -1 both mean index 2. The restored state is dropped as well, so restoring 1 empties the
// list. 0 gives index -1 and fails.
BOOL CDC::RestoreDC(int nSavedDC) {
    int count = static_cast<int>(m_saved.size());
    int index = nSavedDC < 0 ? count + nSavedDC : nSavedDC - 1;
    if (index < 0 || index >= count)
        return FALSE;
    m_state = m_saved[static_cast<size_t>(index)];
    m_saved.resize(static_cast<size_t>(index));
    ApplyState();
    return TRUE;
}

UINT CDC::SetBoundsRect(LPCRECT, UINT) {
    return DCB_RESET | DCB_DISABLE;
}

// Only font and pen live on the painter; without one the state simply waits in m_state.
void CDC::ApplyState() {
    if (!m_pPainter)
        return;
    m_pPainter->setFont(FontOf(m_state.pFont));
    m_pPainter->setPen(PenOf(m_state.pPen));
}
