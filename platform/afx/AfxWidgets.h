#pragma once
// Internal to the GUI layer: what the layer keeps about each widget it made, and the Qt widget
// classes of a dialog window. Not for application code.
#include "CWnd.h"

#include <QDialog>
#include <QWidget>

class QLineEdit;

enum class AfxKind {
    Window,
    Dialog,
    Static,
    Picture,
    GroupBox,
    PushButton,
    CheckBox,
    Edit,
    ComboBox,
    ListView,
    Progress
};

// Per-control state beyond what the widget holds.
struct AfxControlData {
    int nID = 0;
    AfxKind kind = AfxKind::Window;
    CWnd* pNotify = nullptr; // the dialog that receives the control's notifications
    CWnd* pWnd = nullptr;    // the object that represents the control (GetDlgItem, FromHandle)
    int nLimitText = 0;      // edits: typing limit, 0 for none
    LONG nLower = 0, nUpper = 100, nPos = 0; // progress bars: the range and position as set
    QWidget* pClient = nullptr; // dialogs: the client area below the menu bar, holding the controls
};

// The widget behind hWnd, or null when hWnd is null or no longer a live widget of the layer.
QWidget* AfxWidget(HWND hWnd);
inline HWND AfxHandle(QWidget* w) {
    return reinterpret_cast<HWND>(w);
}
// Registers a widget made by the layer; it leaves the registry when Qt destroys it.
void AfxRegisterWidget(QWidget* w, AfxControlData* data, CWnd* pWnd);
AfxControlData* AfxDataOf(QWidget* w);
void AfxSetWndOf(QWidget* w, CWnd* pWnd);
CWnd* AfxWndOf(QWidget* w);

// The client area of a dialog's widget (below its menu bar), or null for other widgets.
QWidget* AfxClientOf(QWidget* w);
// Sends a control's notification (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE) to its dialog.
void AfxNotifyParent(QWidget* w, UINT nCode);
// The control behaviour of DefWindowProc; handled is false for messages the kind does not know.
LRESULT AfxControlProc(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// A static text without its mnemonic markers ("&x" shows x, "&&" an ampersand).
QString AfxStripMnemonic(const QString& text);
// Typing limit for edits (EM_LIMITTEXT): text set by code is never cut.
void AfxInstallEditLimit(QLineEdit* edit);

// The top-level widget of a dialog: keys, close box and help go to the dialog's procedure.
class AfxDialogWidget : public QDialog {
public:
    AfxDialogWidget(CWnd* pOwner, QWidget* parent);
    CWnd* m_pOwner;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};
