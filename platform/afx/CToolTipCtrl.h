#pragma once
// A tooltip for one tool window: it appears after the initial delay while the pointer rests on the
// tool, and hides after the auto-pop delay, on a click, or when the pointer leaves. The tool's
// owner relays its mouse messages (RelayEvent), as the platform's tooltip control expects.
// GUI thread.
#include "AfxWindowInput.h"
#include "CWnd.h"

#include <memory>

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

// Tool text that the owner supplies later (UpdateTipText); until then the tip is empty.
#define LPSTR_TEXTCALLBACKA ((LPSTR)-1)

struct AfxToolTipState;

class CToolTipCtrl : public CWnd {
public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;

    // Creates the tip window for pParentWnd's widget (it goes with that widget); a second call
    // replaces the first tip. FALSE when pParentWnd has no window.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    // Registers pWnd's whole window as the tool, with lpszText (copied) or LPSTR_TEXTCALLBACKA.
    BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACKA);
    // Replaces the text of pWnd's tool (null: empty); a tip on show shows it at once.
    void UpdateTipText(LPCSTR lpszText, CWnd* pWnd);
    // The text of pWnd's tool, "" when pWnd is not the tool.
    void GetText(CString& str, CWnd* pWnd) const;
    // TTDT_INITIAL, TTDT_AUTOPOP or TTDT_RESHOW in ms; TTDT_AUTOMATIC with iTime < 0 restores
    // the defaults (500, 5000, 100).
    void SetDelayTime(DWORD dwDuration, int iTime);
    int GetDelayTime(DWORD dwDuration) const;
    // Feeds a mouse message of the tool (WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP,
    // WM_MOUSELEAVE) to the tip's timing; other messages and windows are ignored.
    void RelayEvent(LPMSG lpMsg);
    // Hides the tip now.
    void Pop();
    // Whether the tip is on show.
    BOOL IsTipVisible() const;

private:
    std::unique_ptr<AfxToolTipState> m_pState;
};
