#pragma once
// A static text that draws itself as a link and opens its target with the desktop's handler when
// clicked: blue at rest, red with an underline under the pointer, purple while pressed; a hand
// cursor over it, a tooltip naming the target, and a size that follows its text. Dialog's thread.
#include "CDialog.h"
#include "CStatic.h"

#include <memory>

class QPoint;
struct AfxLinkState;

class CHyperLink : public CStatic {
public:
    CHyperLink();
    ~CHyperLink() override;

    // Replaces the target with a copy of lpszURL (null: no target) and shows it in the tooltip.
    void SetURL(LPCSTR lpszURL);
    // The target, or null.
    LPCSTR GetURL() const { return m_bHasURL ? m_strURL.GetString() : nullptr; }

    // The tooltip: it names the target ("" without one), comes when the pointer has rested on the
    // link for kToolTipInitialMs and goes after kToolTipAutoPopMs, on a press or when the pointer
    // leaves; after it went by itself or on a press it comes again only once the pointer left.
    static constexpr int kToolTipInitialMs = 1200;
    static constexpr int kToolTipAutoPopMs = 1600;
    CString GetToolTipText() const;
    BOOL IsToolTipVisible() const;

    // Runs when the object is bound to its control (DDX_Control below): starts at rest, takes the
    // enabled state, and routes the label's events to the handlers below.
    virtual void PreSubclassWindow();

    // The look: RGB(0, 0, 255) at rest, RGB(255, 0, 0) under the pointer, RGB(200, 0, 225) while
    // pressed, the button face behind; no underline at rest unless m_bUnderlineAlways.
    COLORREF m_crNormal, m_crHover, m_crPressed, m_crBackground;
    BOOL m_bUnderlineAlways = FALSE;
    BOOL m_bOpenOnClick = TRUE; // a click opens the target

protected:
    // The label's events: paint, pointer entering or moving (bLeftButton: held down), leaving,
    // left-button press, release (at a point on the screen) and double click, the leave check's
    // timer, and enable changes.
    void OnPaint();
    void OnMouseMove(BOOL bLeftButton);
    void OnMouseLeave();
    void OnLButtonDown();
    void OnLButtonUp(const QPoint& screenPoint);
    void OnLButtonDblClk();
    void OnTimer();
    void OnEnable(BOOL bEnable);

private:
    friend struct AfxLinkState;
    void Press();
    // Whether the pointer is within the control over the control itself or its tooltip.
    BOOL IsPointerOnLink() const;

    CString m_strURL;
    BOOL m_bHasURL = FALSE;
    BOOL m_bDisabled = FALSE;
    BOOL m_bHovering = FALSE;
    BOOL m_bPressed = FALSE;
    RECT m_rcPress;              // the control in screen coordinates when the button went down
    BOOL m_bPressedHere = FALSE; // the button went down on this control and is not up yet
    std::unique_ptr<AfxLinkState> m_pState; // Qt side: event filter, timers, tooltip
};

// Binds a link to the dialog's control nIDC and, on the first binding, runs PreSubclassWindow.
void DDX_Control(CDataExchange* pDX, int nIDC, CHyperLink& rControl);
