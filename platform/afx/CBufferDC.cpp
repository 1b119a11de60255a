/*
 * Collects drawing in an off-screen pixmap of at least one pixel, then copies it to the widget in
 * the destructor, once the buffer's own painter has ended.
 */
#include "CBufferDC.h"

#include "AfxWidgets.h"

#include <QPainter>
#include <QPixmap>

CBufferDC::CBufferDC(CWnd* pWnd) : m_pWidget(pWnd ? AfxWidget(pWnd->m_hWnd) : nullptr) {
    QSize size = m_pWidget ? m_pWidget->size().expandedTo(QSize(1, 1)) : QSize(1, 1);
    m_pBuffer = std::make_unique<QPixmap>(size);
    m_pBuffer->fill(Qt::transparent);
    m_pPainter = std::make_unique<QPainter>(m_pBuffer.get());
}

CBufferDC::~CBufferDC() {
    m_pPainter->end();
    if (m_pWidget) {
        QPainter screen(m_pWidget);
        screen.drawPixmap(0, 0, *m_pBuffer);
    }
}
