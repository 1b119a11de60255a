#include "CDialog.h"

#include "AfxGuiThread.h"
#include "AfxResources.h"
#include "AfxWidgets.h"
#include "CMenu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <cstdlib>
#include <vector>

// Control data and control objects are allocated one by one, because their addresses are handed
// out at registration and must stay put while the vectors grow.
struct AfxDialogState {
    AfxDialogWidget* dialog = nullptr;
    QWidget* client = nullptr; // the client area below the menu bar
    QMenuBar* menuBar = nullptr;
    CMenu menu;
    AfxControlData dialogData;
    std::vector<std::unique_ptr<AfxControlData>> data;
    std::vector<std::unique_ptr<CWnd>> controls; // one object per control, for GetDlgItem
    std::vector<CWnd*> bound;                    // members bound by DDX_Control
    int baseX = 6, baseY = 13;                   // dialog base units of the template's font
    bool modal = false;
    bool ended = false;
    int result = IDCANCEL;
    int handlerDepth = 0; // > 0 while one of the dialog's handlers runs
};

namespace {

// Elides a list view's first column in the middle and every other column at its end.
class CColumnElideDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = index.column() == 0 ? Qt::ElideMiddle : Qt::ElideRight;
    }
};

QString ToQt(const CString& s) {
    return QString::fromLocal8Bit(s.GetString());
}

// "Tahoma" where installed, else the desktop's sans-serif font, at the template's size.
QFont TemplateFont(const AFX_DLGTEMPLATE& t) {
    QFont font = QApplication::font();
    // Without DS_SETFONT the template's font fields are not read and the application's font stays.
    if (t.dwStyle & DS_SETFONT) {
        QString face = ToQt(t.strFontFace);
        font = QFont(QFontDatabase::hasFamily(face) ? face : QStringLiteral("Sans Serif"));
        font.setStyleHint(QFont::SansSerif);
        font.setPointSize(t.nFontPoints);
    }
    return font;
}

// These kinds get a focus policy from WS_TABSTOP and can receive the mnemonic of a label before
// them.
bool TakesFocus(AfxKind kind) {
    switch (kind) {
    case AfxKind::PushButton:
    case AfxKind::CheckBox:
    case AfxKind::Edit:
    case AfxKind::ComboBox:
    case AfxKind::ListView:
        return true;
    default:
        return false;
    }
}

QWidget* CreateControl(const AFX_DLGITEM& item, QWidget* parent, AfxControlData& d) {
    QString cls = ToQt(item.strClass).toLower();
    QString text = ToQt(item.strText);
    DWORD style = item.dwStyle;
    if (cls == "static") {
        auto* label = new QLabel(parent);
        label->setProperty("afxText", text);
        if ((style & SS_TYPEMASK) == SS_BITMAP) {
            d.kind = AfxKind::Picture;
            label->setPixmap(AfxLoadBitmap(static_cast<UINT>(std::atoi(item.strText))));
            label->setScaledContents(true);
        } else {
            d.kind = AfxKind::Static;
            label->setWordWrap(true);
            int h = (style & SS_TYPEMASK) == SS_CENTER  ? Qt::AlignHCenter
                    : (style & SS_TYPEMASK) == SS_RIGHT ? Qt::AlignRight
                                                        : Qt::AlignLeft;
            label->setAlignment(Qt::Alignment(h) | Qt::AlignTop);
            // Plain text marks a label whose mnemonic the builder resolves; SS_NOPREFIX is literal.
            label->setTextFormat((style & SS_NOPREFIX) ? Qt::AutoText : Qt::PlainText);
            label->setText(text);
        }
        return label;
    }
    if (cls == "button") {
        DWORD type = style & BS_TYPEMASK;
        if (type == BS_GROUPBOX) {
            d.kind = AfxKind::GroupBox;
            return new QGroupBox(text, parent);
        }
        QAbstractButton* button;
        if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
            d.kind = AfxKind::CheckBox;
            button = new QCheckBox(text, parent);
        } else {
            d.kind = AfxKind::PushButton;
            auto* push = new QPushButton(text, parent);
            push->setAutoDefault(false);
            push->setDefault(type == BS_DEFPUSHBUTTON);
            button = push;
        }
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [button] { AfxNotifyParent(button, BN_CLICKED); });
        return button;
    }
    if (cls == "edit") {
        d.kind = AfxKind::Edit;
        auto* edit = new QLineEdit(parent);
        edit->setFrame((style & WS_BORDER) != 0);
        edit->setReadOnly((style & ES_READONLY) != 0);
        if (style & ES_RIGHT)
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        else if (style & ES_CENTER)
            edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        AfxInstallEditLimit(edit);
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [edit] { AfxNotifyParent(edit, EN_CHANGE); });
        return edit;
    }
    if (cls == "combobox") {
        d.kind = AfxKind::ComboBox;
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo,
                         [combo] { AfxNotifyParent(combo, CBN_SELCHANGE); });
        return combo;
    }
    if (cls == "syslistview32") {
        d.kind = AfxKind::ListView;
        auto* list = new QTreeWidget(parent);
        list->setColumnCount(0);
        list->setRootIsDecorated(false);
        list->setItemsExpandable(false);
        list->setUniformRowHeights(true);
        // Long paths in the first column keep their beginning and their file name; the other
        // columns (a status) are read from their start, so they are cut at their end.
        list->setTextElideMode(Qt::ElideMiddle);
        list->setItemDelegate(new CColumnElideDelegate(list));
        list->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                       : QAbstractItemView::ExtendedSelection);
        list->header()->setStretchLastSection(false);
        list->header()->setSectionsMovable(false);
        if (!(style & WS_BORDER))
            list->setFrameShape(QFrame::NoFrame);
        return list;
    }
    if (cls == "msctls_progress32") {
        d.kind = AfxKind::Progress;
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        return bar;
    }
    return new QWidget(parent);
}

// Fills a menu bar or a popup and calls itself for nested popups. The first call passes the bar
// and nested calls pass a QMenu, which is what the static_cast relies on.
void BuildMenu(const std::vector<AFX_MENUITEM>& items, QWidget* menu, CWnd* pOwner) {
    for (const AFX_MENUITEM& item : items) {
        if (item.bPopup) {
            QMenu* popup = nullptr;
            if (auto* bar = qobject_cast<QMenuBar*>(menu))
                popup = bar->addMenu(ToQt(item.strText));
            else
                popup = static_cast<QMenu*>(menu)->addMenu(ToQt(item.strText));
            BuildMenu(item.popup, popup, pOwner);
            continue;
        }
        auto* action = new QAction(menu);
        if (item.bSeparator) {
            action->setSeparator(true);
        } else {
            action->setText(ToQt(item.strText));
            action->setProperty("afxCommandId", item.nID);
            action->setEnabled(!item.bGrayed);
            // The action keeps the handle instead of the object and looks the window up when
            // triggered; if none is found, the command is dropped.
            HWND owner = pOwner->m_hWnd;
            UINT id = item.nID;
            QObject::connect(action, &QAction::triggered, action, [owner, id] {
                // The notification code is 0, which is what ON_COMMAND rows are listed under.
                if (CWnd* wnd = CWnd::FromHandle(owner))
                    AfxCallWndProc(wnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
            });
        }
        menu->addAction(action);
    }
}

} // namespace

AfxDialogWidget::AfxDialogWidget(CWnd* pOwner, QWidget* parent)
    : QDialog(parent), m_pOwner(pOwner) {}

// Unhandled keys go to QWidget, not QDialog: QDialog would reject the dialog on Escape by itself,
// and OnCancel would not run.
void AfxDialogWidget::keyPressEvent(QKeyEvent* e) {
    CWnd* owner = m_pOwner;
    if (!owner)
        return QWidget::keyPressEvent(e);
    switch (e->key()) {
    case Qt::Key_Escape:
        AfxCallWndProc(owner, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A focused push button takes Enter; otherwise the default command IDOK, unless its
        // button is disabled (a disabled default button ignores Enter).
        if (auto* push = qobject_cast<QPushButton*>(focusWidget())) {
            push->click();
            return;
        }
        CWnd* ok = owner->GetDlgItem(IDOK);
        if (!ok || ok->IsWindowEnabled())
            AfxCallWndProc(owner, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
    }
    case Qt::Key_F1: {
        // A help request goes to the application's main window, as the framework routes it.
        CWnd* main = AfxGetMainWnd();
        (main && main->m_hWnd ? main : owner)->WinHelp(0, HELP_CONTEXT);
        return;
    }
    }
    QWidget::keyPressEvent(e);
}

void AfxDialogWidget::closeEvent(QCloseEvent* e) {
    // The window closes only through EndDialog; the close box asks the dialog (WM_CLOSE).
    e->ignore();
    if (m_pOwner)
        AfxCallWndProc(m_pOwner, WM_CLOSE, 0, 0);
}

// A derived dialog's own rows for IDOK and IDCANCEL are found before these, since its table is
// searched first.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
    // The derived class's control members are gone by now: nothing is left to unbind.
    if (m_pState)
        m_pState->bound.clear();
    DestroyWindow();
}

// Creates the window hidden and leaves showing it to the caller. Fails when a window already
// exists or the template is missing, in both cases before any new state is made. The steps depend
// on each other: font, base units, handle, menu, client area, controls.
BOOL CDialog::CreateFromTemplate(CWnd* pParentWnd) {
    AfxEnsureGuiApplication();
    if (m_hWnd)
        return FALSE;
    const AFX_DLGTEMPLATE* t = AfxGetResources().FindDialog(m_nIDTemplate);
    if (!t) {
        qWarning("dialog template %u is missing", m_nIDTemplate);
        return FALSE;
    }
    m_pState = std::make_unique<AfxDialogState>();
    AfxDialogState& s = *m_pState;

    QWidget* parent = pParentWnd ? AfxWidget(pParentWnd->m_hWnd) : nullptr;
    s.dialog = new AfxDialogWidget(this, parent);
    QDialog* dlg = s.dialog;
    Qt::WindowFlags flags = (t->dwExStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
    // CustomizeWindowHint turns off the default title bar buttons, so the window has just those
    // that the template's style adds below.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (t->dwStyle & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t->dwStyle & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    dlg->setWindowFlags(flags);
    dlg->setWindowTitle(ToQt(t->strCaption));
    // Set before the metrics are taken and the controls are made: the base units are measured in
    // this font and the child widgets inherit it.
    dlg->setFont(TemplateFont(*t));
    dlg->setSizeGripEnabled(false);

    // Dialog base units of the font: average width of the Latin letters and the line height.
    QFontMetrics metrics(dlg->font());
    int width52 = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halves the average width of a letter pair, rounding up: a width of 312 gives 12, then 13 / 2
    // = 6; a width of 338 gives 13, then 14 / 2 = 7.
    s.baseX = (width52 / 26 + 1) / 2;
    s.baseY = metrics.height();

    s.dialogData.kind = AfxKind::Dialog;
    s.dialogData.pWnd = this;
    // Must come before BuildMenu, whose actions capture this handle when they are made.
    m_hWnd = AfxHandle(dlg);
    AfxRegisterWidget(dlg, &s.dialogData, this);

    int menuHeight = 0;
    if (t->nMenuID) {
        if (const AFX_MENUTEMPLATE* menu = AfxGetResources().FindMenu(t->nMenuID)) {
            s.menuBar = new QMenuBar(dlg);
            // A native bar may be shown outside the window on some platforms; here it has to take
            // up room at the top of the dialog, as menuHeight assumes.
            s.menuBar->setNativeMenuBar(false);
            BuildMenu(menu->items, s.menuBar, this);
            menuHeight = s.menuBar->sizeHint().height();
            s.menu.m_hMenu = reinterpret_cast<HMENU>(s.menuBar);
            m_pMenu = &s.menu;
        }
    }

    CRect client(0, 0, t->cx, t->cy);
    MapDialogRect(client);
    // Controls become children of this widget, so template coordinates start below the menu bar
    // and need no offset of their own.
    s.client = new QWidget(dlg);
    s.dialogData.pClient = s.client;
    s.client->setGeometry(0, menuHeight, client.Width(), client.Height());
    if (s.menuBar)
        s.menuBar->setGeometry(0, 0, client.Width(), menuHeight);
    dlg->setFixedSize(client.Width(), client.Height() + menuHeight);

    QLabel* pendingBuddy = nullptr; // a static text whose mnemonic moves to the next control
    for (const AFX_DLGITEM& item : t->items) {
        auto data = std::make_unique<AfxControlData>();
        data->nID = item.nID;
        data->pNotify = this;
        QWidget* w = CreateControl(item, s.client, *data);
        CRect r(item.x, item.y, item.x + item.cx, item.y + item.cy);
        // Corners are mapped, not sizes, so edges that meet in the template also meet in pixels.
        // The width can vary by a pixel with position: at base width 6, one unit is 2 pixels wide
        // at x 0 and 1 pixel at x 1.
        MapDialogRect(r);
        int height = r.Height();
        if (data->kind == AfxKind::ComboBox) // the template height includes the drop-down list
            height = std::min(height, w->sizeHint().height());
        w->setGeometry(r.left, r.top, r.Width(), height);
        // Needs an explicit hide, as Qt shows child widgets together with their parent otherwise.
        if (!(item.dwStyle & WS_VISIBLE))
            w->hide();
        if (item.dwStyle & WS_DISABLED)
            w->setEnabled(false);
        if (TakesFocus(data->kind)) {
            // Without WS_TABSTOP a control takes the focus by mouse but is skipped by Tab. Tab
            // follows the order of creation, which is the template's item order.
            w->setFocusPolicy((item.dwStyle & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
            // The first focusable control after the label gets the mnemonic; clearing the pointer
            // keeps later controls from taking it over.
            if (pendingBuddy)
                pendingBuddy->setBuddy(w);
            pendingBuddy = nullptr;
        }
        // A second label with a marker before any focusable control replaces the first, which then
        // ends up without a buddy.
        if (data->kind == AfxKind::Static && !(item.dwStyle & SS_NOPREFIX) &&
            ToQt(item.strText).contains('&'))
            pendingBuddy = static_cast<QLabel*>(w);
        auto control = std::make_unique<CWnd>();
        control->m_hWnd = AfxHandle(w);
        data->pWnd = control.get();
        AfxRegisterWidget(w, data.get(), control.get());
        s.controls.push_back(std::move(control));
        s.data.push_back(std::move(data));
    }
    // A static text shows its mnemonic when a control follows it, else the text without markers.
    for (QLabel* label : s.client->findChildren<QLabel*>()) {
        // Passes over pictures and SS_NOPREFIX labels, which do not have the plain text format and
        // keep their ampersands as written.
        if (label->pixmap().isNull() && label->textFormat() == Qt::PlainText) {
            QString text = label->property("afxText").toString();
            label->setText(label->buddy() ? text : AfxStripMnemonic(text));
        }
    }
    return TRUE;
}

// Horizontal units are quarters of the base width and vertical ones eighths of the base height;
// adding half the divisor rounds to the nearest pixel. With base units 6 and 13, x 50 becomes 302
// / 4 = 75 and y 14 becomes 186 / 8 = 23. The same 6 and 13 serve while no window exists.
void CDialog::MapDialogRect(LPRECT lpRect) const {
    int bx = m_pState ? m_pState->baseX : 6, by = m_pState ? m_pState->baseY : 13;
    lpRect->left = (lpRect->left * bx + 2) / 4;
    lpRect->right = (lpRect->right * bx + 2) / 4;
    lpRect->top = (lpRect->top * by + 4) / 8;
    lpRect->bottom = (lpRect->bottom * by + 4) / 8;
}

INT_PTR CDialog::DoModal() {
    if (!AfxIsGuiThread())
        return -1;
    CWnd* parent = m_pParentWnd;
    if (!parent) {
        // Owned by the running main window, as a dialog without a given parent is.
        CWnd* main = AfxGetMainWnd();
        parent = main && main != this && main->m_hWnd ? main : nullptr;
    }
    if (!CreateFromTemplate(parent))
        return -1;
    AfxDialogState& s = *m_pState;
    s.modal = true;
    OnInitDialog();
    if (!s.ended)
        s.dialog->exec();
    INT_PTR result = s.result;
    DestroyWindow();
    return result;
}

// A template id of 0 or a null parent keeps the constructor's value. The window is shown after
// OnInitDialog, and only if the template has WS_VISIBLE; otherwise it stays hidden.
BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (nIDTemplate)
        m_nIDTemplate = nIDTemplate;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    if (!AfxIsGuiThread() || !CreateFromTemplate(m_pParentWnd))
        return FALSE;
    OnInitDialog();
    const AFX_DLGTEMPLATE* t = AfxGetResources().FindDialog(m_nIDTemplate);
    // m_hWnd is tested first because OnInitDialog may have destroyed the window, and m_pState is
    // null after that.
    if (m_hWnd && t && (t->dwStyle & WS_VISIBLE) && !m_pState->ended)
        m_pState->dialog->show();
    return TRUE;
}

BOOL CDialog::DestroyWindow() {
    if (!m_pState)
        return FALSE;
    // Taking the state out of the member first makes a nested call find nothing and return FALSE.
    std::unique_ptr<AfxDialogState> s = std::move(m_pState);
    // Bound members are detached while their widgets still exist.
    for (CWnd* bound : s->bound)
        bound->UnsubclassWindow();
    // Notifications that arrive while the widgets go away reach nobody.
    for (auto& data : s->data)
        data->pNotify = nullptr;
    if (s->dialog) {
        AfxSetWndOf(s->dialog, nullptr);
        // Key and close events that still reach the widget find no owner and are not passed on as
        // messages.
        s->dialog->m_pOwner = nullptr;
        // Qt's compound widgets have inner children of their own; those carry no control data and
        // are passed over.
        for (QWidget* w : s->client->findChildren<QWidget*>())
            if (AfxDataOf(w))
                AfxSetWndOf(w, nullptr);
        s->dialog->hide();
        // Inside one of the dialog's own handlers Qt may still use the widgets: delete later.
        if (s->handlerDepth > 0)
            s->dialog->deleteLater();
        else
            delete s->dialog;
    }
    m_hWnd = nullptr;
    m_pMenu = nullptr;
    if (s->handlerDepth > 0) {
        // The data the widgets point at must outlive them; it goes with the widgets.
        auto* keep = s.release();
        // destroyed is emitted after QWidget's destructor has deleted the child widgets, so none
        // of them is left to use the data.
        QObject::connect(keep->dialog, &QObject::destroyed, [keep] { delete keep; });
    }
    return TRUE;
}

// Ends a modal loop, after which DoModal destroys the window. A modeless dialog is only hidden:
// its handle and controls stay until DestroyWindow.
void CDialog::EndDialog(int nResult) {
    AfxCallOnGuiThread([&] {
        if (!m_pState)
            return;
        m_pState->result = nResult;
        m_pState->ended = true;
        if (m_pState->modal)
            m_pState->dialog->done(nResult);
        else
            m_pState->dialog->hide();
    });
}

// The first data exchange is also where DDX_Control binds members, so an override has to call this
// before it uses them. DoModal and Create ignore the returned value.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

// Fields are read into the members before the dialog ends, while the controls still exist.
void CDialog::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is taken up front, since a handler may call DestroyWindow and empty m_pState.
    // The raised depth makes DestroyWindow defer deletion, so the count can still be lowered
    // afterwards.
    AfxDialogState* s = m_pState.get();
    if (s)
        ++s->handlerDepth;
    LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    // A handler that destroyed the window left the state alive until the widgets go.
    if (s)
        --s->handlerDepth;
    return result;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // As the system's dialog procedure does: closing is the Cancel command.
        AfxCallWndProc(this, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// Runs on every data exchange, so a control that is already bound is left alone. The exchange must
// belong to a CDialog, as the cast below does not check it.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd)
        return;
    auto* dialog = static_cast<CDialog*>(pDX->m_pDlgWnd);
    CWnd* item = dialog->GetDlgItem(nIDC);
    if (!item || !dialog->m_pState) {
        qWarning("DDX_Control: no control %d in the dialog", nIDC);
        return;
    }
    rControl.SubclassWindow(item->m_hWnd);
    // Recorded so that DestroyWindow can detach the member, which is owned by the dialog class and
    // not by the state.
    dialog->m_pState->bound.push_back(&rControl);
}
