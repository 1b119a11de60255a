#include "CBufferDC.h"

#include "AfxWindowInput.h"
#include "CWnd.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

CBufferDC::CBufferDC(CWnd* pWnd) : CPaintDC(pWnd) {
    m_pScreen = m_pPainter ? m_pPainter : AfxRoutedPainter(pWnd);
    m_pPainter = nullptr;
    if (!m_pScreen)
        return;
    pWnd->GetClientRect(&m_rcClient);
    auto bitmap = std::make_unique<QPixmap>(std::max<LONG>(1, m_rcClient.Width()),
                                            std::max<LONG>(1, m_rcClient.Height()));
    bitmap->fill(Qt::transparent);
    Select(std::move(bitmap));
}

CBufferDC::~CBufferDC() {
    if (!m_pScreen)
        return;
    m_pMemory->end();
    m_pScreen->drawPixmap(m_rcClient.left, m_rcClient.top, *m_pBitmap, 0, 0, m_rcClient.Width(),
                          m_rcClient.Height());
    m_pPainter = m_pScreen;
}

void CBufferDC::Select(std::unique_ptr<QPixmap> pixmap) {
    if (m_pMemory)
        m_pMemory->end();
    m_pBitmap = std::move(pixmap);
    m_pMemory = std::make_unique<QPainter>(m_pBitmap.get());
    m_pPainter = m_pMemory.get();
    ApplyState();
}

BOOL CBufferDC::RestoreDC(int nSavedDC) {
    BOOL restored = CPaintDC::RestoreDC(nSavedDC);
    if (m_pMemory)
        m_pPainter = m_pMemory.get();
    ApplyState();
    return restored;
}

UINT CBufferDC::SetBoundsRect(LPCRECT lpRectBounds, UINT flags) {
    if (m_pBitmap && lpRectBounds) {
        int width = std::max<int>(m_pBitmap->width(), lpRectBounds->right - lpRectBounds->left);
        int height = std::max<int>(m_pBitmap->height(), lpRectBounds->bottom - lpRectBounds->top);
        if (width != m_pBitmap->width() || height != m_pBitmap->height()) {
            m_pMemory->end();
            auto bigger = std::make_unique<QPixmap>(width, height);
            bigger->fill(Qt::transparent);
            QPainter copy(bigger.get());
            copy.drawPixmap(0, 0, *m_pBitmap);
            copy.end();
            m_pMemory.reset();
            Select(std::move(bigger));
            m_rcClient.right = m_rcClient.left + width;
            m_rcClient.bottom = m_rcClient.top + height;
        }
    }
    return CPaintDC::SetBoundsRect(lpRectBounds, flags);
}
