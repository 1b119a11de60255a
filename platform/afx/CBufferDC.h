#pragma once
// Double-buffered painting for a window's WM_PAINT handler: everything drawn through it goes into
// a bitmap of the client area, which reaches the screen in one copy when the object goes.
// Construct it on the window inside its paint handler; GUI thread.
#include "CDC.h"

#include <memory>

class QPixmap;

class CBufferDC : public CPaintDC {
public:
    // Begins painting pWnd (a dialog, or a control whose messages are routed to its object) and
    // routes drawing to a buffer of its client size. Without a paint in progress nothing is drawn.
    explicit CBufferDC(CWnd* pWnd);
    // Copies the buffer to the window at its client rectangle and ends painting.
    ~CBufferDC() override;
    CBufferDC(const CBufferDC&) = delete;
    CBufferDC& operator=(const CBufferDC&) = delete;

    // After restoring, drawing goes on into the current buffer (also after SetBoundsRect).
    BOOL RestoreDC(int nSavedDC) override;
    // Grows the buffer to the size of lpRectBounds (a dimension where it is smaller stays),
    // keeping what was drawn, e.g. after the window was resized inside the paint; then as CDC.
    UINT SetBoundsRect(LPCRECT lpRectBounds, UINT flags);

private:
    void Select(std::unique_ptr<QPixmap> pixmap);

    QPainter* m_pScreen = nullptr; // the window's painter; null when no paint is in progress
    CRect m_rcClient;
    std::unique_ptr<QPixmap> m_pBitmap;
    std::unique_ptr<QPainter> m_pMemory;
};
