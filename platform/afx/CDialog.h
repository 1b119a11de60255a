#pragma once
// A dialog built from a template of the executable's resources (res/Folinex.rc): the widgets,
// their positions (dialog units of the template's font), styles, tab order and the menu come from
// the template; the class binds controls in DoDataExchange and handles messages in its map.
#include "CWnd.h"

#include <memory>

struct AfxDialogState;

// Context of one DoDataExchange pass.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Binds rControl to the dialog's control nIDC (once; later passes change nothing). A missing
// control leaves rControl unbound and prints a warning.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
public:
    // The template is looked up when the window is created. pParentWnd may be null.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Creates the window, runs OnInitDialog and a modal loop until EndDialog; destroys the window
    // and returns EndDialog's value, or -1 when the template is missing. GUI thread only.
    virtual INT_PTR DoModal();
    // Creates the window without a modal loop (shown when the template says WS_VISIBLE) and runs
    // OnInitDialog. FALSE when the template is missing or the window exists. GUI thread only.
    BOOL Create(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);
    // Destroys the window and unbinds every control object; the C++ objects stay.
    BOOL DestroyWindow();
    // Ends the modal loop with nResult (a modeless dialog is hidden). Any thread.
    void EndDialog(int nResult);

    // Binds the controls (UpdateData(FALSE)); returns TRUE to let the first control take focus.
    virtual BOOL OnInitDialog();
    // Runs DoDataExchange; always TRUE.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Converts a rectangle from the template's dialog units to pixels.
    void MapDialogRect(LPRECT lpRect) const;

    // IDOK: UpdateData then EndDialog(IDOK). IDCANCEL (also Escape, the close box and WM_CLOSE):
    // EndDialog(IDCANCEL).
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDHelp = 0;

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DECLARE_MESSAGE_MAP()

private:
    friend void DDX_Control(CDataExchange*, int, CWnd&);
    friend class AfxDialogWidget;
    BOOL CreateFromTemplate(CWnd* pParentWnd);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    std::unique_ptr<AfxDialogState> m_pState;
};
