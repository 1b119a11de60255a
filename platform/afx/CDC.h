#pragma once
// Drawing on a window during its WM_PAINT handler (CPaintDC). Outside a paint the calls do nothing.
#include "AfxDefs.h"
#include "AfxGeometry.h"

#include <vector>

class CWnd;
class CFont;
class CPen;
class QPainter;

// Background modes of text.
#define TRANSPARENT 1
#define OPAQUE 2
// Bounds accumulation flags (SetBoundsRect).
#define DCB_RESET 0x0001
#define DCB_ACCUMULATE 0x0002
#define DCB_ENABLE 0x0004
#define DCB_DISABLE 0x0008

class CDC {
public:
    // Draws the icon at its standard size (GetSystemMetrics(SM_CXICON)) with its top-left at x, y.
    BOOL DrawIcon(int x, int y, HICON hIcon);
    void FillSolidRect(const RECT* lpRect, COLORREF clr);

    // Text and lines (CDCDrawing.cpp). The selected font and pen are not owned; they must outlive
    // their selection. SelectObject returns the previous one (null for the default).
    virtual ~CDC() = default;
    CFont* SelectObject(CFont* pFont);
    CPen* SelectObject(CPen* pPen);
    // TRANSPARENT or OPAQUE (text cells filled with the background colour); returns the old mode.
    int SetBkMode(int nBkMode);
    COLORREF SetBkColor(COLORREF crColor);
    COLORREF SetTextColor(COLORREF crColor);
    // Width and height of the text's cell in the selected font; also outside a paint.
    CSize GetTextExtent(LPCSTR lpszString, int nCount) const;
    // Text with its cell's top-left at x, y.
    BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount);
    // Moves the current position; returns the previous one.
    CPoint MoveTo(int x, int y);
    // A line from the current position up to (not including) x, y in the selected pen (one black
    // pixel by default), which becomes the current position.
    BOOL LineTo(int x, int y);
    // Saves the selections, colours, mode and position; returns the saved state's number (from 1).
    int SaveDC();
    // Restores state nSavedDC (or, when negative, the one that many saves back) and drops the
    // states saved after it. FALSE when there is no such state.
    virtual BOOL RestoreDC(int nSavedDC);
    // Bounds accumulation is not kept: returns DCB_RESET | DCB_DISABLE.
    UINT SetBoundsRect(LPCRECT lpRectBounds, UINT flags);

protected:
    // Puts the selected font and pen on m_pPainter (after it was replaced).
    void ApplyState();

    QPainter* m_pPainter = nullptr;

    struct DCState {
        CFont* pFont = nullptr;
        CPen* pPen = nullptr;
        COLORREF crText = 0;
        COLORREF crBk = RGB(255, 255, 255);
        int nBkMode = OPAQUE;
        POINT pos;
    };
    DCState m_state;
    std::vector<DCState> m_saved;
};

class CPaintDC : public CDC {
public:
    // pWnd must be the window whose WM_PAINT handler runs.
    explicit CPaintDC(CWnd* pWnd);
};
