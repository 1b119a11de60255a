#pragma once
// Double-buffered painting for a control's paint handler: everything drawn through its painter
// goes into a pixmap of the control's size, which reaches the screen in one draw when the object
// goes. Construct it inside the paint event of the control's widget; GUI thread.
#include "CWnd.h"

#include <memory>

class QPainter;
class QPixmap;
class QWidget;

class CBufferDC {
public:
    // Begins painting pWnd's widget into a buffer of its current size. Without a live widget the
    // painter draws into a one-pixel buffer that never reaches the screen.
    explicit CBufferDC(CWnd* pWnd);
    // Draws the buffer onto the widget at its top-left corner and ends painting.
    ~CBufferDC();
    CBufferDC(const CBufferDC&) = delete;
    CBufferDC& operator=(const CBufferDC&) = delete;

    // The painter of the buffer; valid while the object lives.
    QPainter& Painter() { return *m_pPainter; }

private:
    QWidget* m_pWidget; // null without a live widget
    std::unique_ptr<QPixmap> m_pBuffer;
    std::unique_ptr<QPainter> m_pPainter;
};
