#pragma once
// A static text that draws itself as a link and opens its target with the desktop's handler when
// clicked: blue at rest, red with an underline under the pointer, purple while pressed; a hand
// cursor over it, a tooltip naming the target, and a size that follows its text. Dialog's thread.
#include "Afx.h"
#include "AfxWindowInput.h"
#include "CFont.h"
#include "CToolTipCtrl.h"

class CHyperLink : public CStatic {
public:
    CHyperLink();
    ~CHyperLink() override;

    // Replaces the target with a copy of lpszURL (null: no target) and shows it in the tooltip.
    void SetURL(LPCSTR lpszURL);
    // The target, or null.
    LPCSTR GetURL() const { return m_bHasURL ? m_strURL.GetString() : nullptr; }
    const CToolTipCtrl& GetToolTip() const { return m_ToolTip; }

    // Runs when the object is bound to its control (DDX_Control below): owner-drawn with
    // SS_NOTIFY, the disabled state, the tooltip with its delays, and its messages routed here.
    virtual void PreSubclassWindow();
    // Relays the mouse messages to the tooltip; never swallows one.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // The look: RGB(0, 0, 255) at rest, RGB(255, 0, 0) under the pointer, RGB(200, 0, 225) while
    // pressed, the button face behind; no underline at rest unless m_bUnderlineAlways.
    COLORREF m_crNormal, m_crHover, m_crPressed, m_crBackground;
    BOOL m_bUnderlineAlways = FALSE;
    BOOL m_bOpenOnClick = TRUE; // a click opens the target

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnMouseLeave();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void SetHandCursor();
    void Press();
    // Whether the pointer is within the control over the control itself or its tooltip.
    BOOL IsPointerOnLink() const;

    CString m_strURL;
    BOOL m_bHasURL = FALSE;
    CFont m_font;
    HCURSOR m_hHandCursor;
    CToolTipCtrl m_ToolTip;
    BOOL m_bDisabled = FALSE;
    BOOL m_bHovering = FALSE;
    BOOL m_bPressed = FALSE;
    RECT m_rcPress;              // the control in screen coordinates when the button went down
    BOOL m_bPressedHere = FALSE; // the button went down on this control and is not up yet
};

// Binds a link to the dialog's control nIDC and, on the first binding, runs PreSubclassWindow.
void DDX_Control(CDataExchange* pDX, int nIDC, CHyperLink& rControl);
