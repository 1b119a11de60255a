/*
 * Borrows the painter of the client widget's current paint and draws icons and filled rectangles
 * with it, or nothing when there is none.
 */
#include "CDC.h"

#include "AfxIcons.h"
#include "AfxWidgets.h"

#include <QPainter>

CPaintDC::CPaintDC(CWnd* pWnd) {
    QWidget* w = pWnd ? AfxWidget(pWnd->m_hWnd) : nullptr;
    if (AfxClientWidget* client = AfxClientOf(w))
        m_pPainter = client->m_pPainter;
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) {
    if (!m_pPainter || !hIcon)
        return FALSE;
    int size = GetSystemMetrics(SM_CXICON);
    AfxIconOf(hIcon).paint(m_pPainter, x, y, size, size);
    return TRUE;
}

// Right and bottom edges are exclusive: left 2 and right 5 fill three pixel columns.
void CDC::FillSolidRect(const RECT* lpRect, COLORREF clr) {
    if (m_pPainter && lpRect)
        m_pPainter->fillRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                             lpRect->bottom - lpRect->top,
                             QColor(GetRValue(clr), GetGValue(clr), GetBValue(clr)));
}
