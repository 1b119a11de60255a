#pragma once
// Drawing on a window during its WM_PAINT handler (CPaintDC). Outside a paint the calls do nothing.
#include "AfxDefs.h"

class CWnd;
class QPainter;

class CDC {
public:
    // Draws the icon at its standard size (GetSystemMetrics(SM_CXICON)) with its top-left at x, y.
    BOOL DrawIcon(int x, int y, HICON hIcon);
    void FillSolidRect(const RECT* lpRect, COLORREF clr);

protected:
    QPainter* m_pPainter = nullptr;
};

class CPaintDC : public CDC {
public:
    // pWnd must be the window whose WM_PAINT handler runs.
    explicit CPaintDC(CWnd* pWnd);
};
