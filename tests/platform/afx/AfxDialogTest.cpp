// The dialog, its controls and its message map, driven offscreen.
#include "AfxSeams.h"
#include "AfxTestDialog.h"
#include "CAfxDesktop.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Gives each test its own dialog, created without being run modally, so calls and events can be
// followed step by step. The order in SetUp is fixed: Qt needs the application before any widget,
// and Create needs the template.
class AfxDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxEnsureGuiApplication();
        RegisterTestTemplate();
        ASSERT_TRUE(dlg.Create());
        // Drops whatever was recorded during creation, so tests can compare the whole list with
        // what they caused themselves.
        dlg.m_events.clear();
    }
    CTestDlg dlg;
};

// Sends key presses straight to the widget behind wnd, with the text of each character and no key
// code. sendEvent delivers before it returns and needs no focus. Unlike SetWindowText this takes
// the path of user input, so the limits on typing apply.
void Type(CWnd& wnd, const QString& text) {
    // The window handle is the QWidget pointer itself, which is why the tests can cast it back to
    // reach Qt.
    QWidget* w = reinterpret_cast<QWidget*>(wnd.m_hWnd);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

TEST_F(AfxDialogTest, ControlsAreBoundFromTheTemplate) {
    for (CWnd* control : {static_cast<CWnd*>(&dlg.m_edit), static_cast<CWnd*>(&dlg.m_check),
                          static_cast<CWnd*>(&dlg.m_combo), static_cast<CWnd*>(&dlg.m_list),
                          static_cast<CWnd*>(&dlg.m_progress)})
        EXPECT_NE(control->m_hWnd, nullptr);
    // Compares handles: both ways must lead to the same window, whichever CWnd object stands for
    // it.
    EXPECT_EQ(dlg.GetDlgItem(IDC_T_EDIT)->m_hWnd, dlg.m_edit.m_hWnd);
    EXPECT_EQ(dlg.GetDlgItem(IDC_T_LIST)->GetDlgCtrlID(), IDC_T_LIST);
    EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
    CWnd* hidden = dlg.GetDlgItem(IDC_T_BUTTON);
    EXPECT_FALSE(hidden->IsWindowVisible()) << "NOT WS_VISIBLE";
    EXPECT_FALSE(hidden->IsWindowEnabled()) << "WS_DISABLED";
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, "Test");
}

// Three calls must give three events although the second changes nothing. Qt's own textChanged
// stays silent for an equal text, so the edit control cannot rely on that signal alone.
TEST_F(AfxDialogTest, SettingEditTextRaisesChangeEvenWhenUnchanged) {
    dlg.m_edit.SetWindowText("abc");
    dlg.m_edit.SetWindowText("abc");
    dlg.m_edit.SetWindowText("");
    EXPECT_EQ(dlg.m_events,
              (std::vector<std::string>{"EN_CHANGE:abc", "EN_CHANGE:abc", "EN_CHANGE:"}));
}

TEST_F(AfxDialogTest, LimitTextStopsTypingButNotCode) {
    dlg.m_edit.LimitText(5);
    // Seven characters against a limit of five.
    dlg.m_edit.SetWindowText("1234567");
    CString text;
    dlg.m_edit.GetWindowText(text);
    EXPECT_EQ(text, "1234567") << "text set by code is kept whole";

    dlg.m_edit.SetWindowText("12");
    // Starting from "12", the keys 3, 4 and 5 fill the limit of five; 6 and 7 are dropped.
    Type(dlg.m_edit, "34567");
    dlg.m_edit.GetWindowText(text);
    EXPECT_EQ(text, "12345") << "typing stops at the limit";
}

TEST_F(AfxDialogTest, CheckBoxNotifiesOnlyOnClicks) {
    dlg.m_check.SetCheck(BST_CHECKED);
    EXPECT_EQ(dlg.m_check.GetCheck(), BST_CHECKED);
    EXPECT_TRUE(dlg.m_events.empty()) << "SetCheck raises no BN_CLICKED";
    // Click takes the path of a user: it turns the checked box off and notifies once, where
    // SetCheck only changed the state.
    dlg.m_check.Click();
    EXPECT_EQ(dlg.m_check.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(dlg.m_events, std::vector<std::string>{"BN_CLICKED"});
    dlg.m_check.EnableWindow(FALSE);
    dlg.m_check.Click();
    EXPECT_EQ(dlg.m_check.GetCheck(), BST_UNCHECKED) << "a disabled box ignores clicks";
}

TEST_F(AfxDialogTest, ComboFindsWholeStringsIgnoringCaseAndSelectsSilently) {
    // The strings get the indexes 0 to 4 in this order, which the expected numbers below refer to.
    for (const char* s : {"BMP 24 Bit", "BMP 8 Bit", "JPEG", "PNG 8 Bit", "PNG 8 Bit (Gray)"})
        dlg.m_combo.AddString(s);
    struct Case {
        const char* find;
        int expected;
        const char* why;
    } cases[] = {
        {"JPEG", 2, "exact"},
        {"jpeg", 2, "letter case ignored"},
        {"png 8 bit (GRAY)", 4, "whole string in other case"},
        {"PNG 8", CB_ERR, "a beginning is no match"},
        {"", CB_ERR, "empty matches nothing"},
        {"BMP 24 Bit ", CB_ERR, "trailing space counts"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dlg.m_combo.FindStringExact(-1, c.find), c.expected) << c.why;
    // The search begins after index 2, passes 3 and 4 and finds the string only when it goes on
    // from the start.
    EXPECT_EQ(dlg.m_combo.FindStringExact(2, "BMP 24 Bit"), 0) << "search wraps to the start";

    EXPECT_EQ(dlg.m_combo.SetCurSel(3), 3);
    EXPECT_EQ(dlg.m_combo.GetCurSel(), 3);
    // An index out of range fails and also clears the selection, so the earlier 3 is gone.
    EXPECT_EQ(dlg.m_combo.SetCurSel(99), CB_ERR);
    EXPECT_EQ(dlg.m_combo.GetCurSel(), CB_ERR);
    CString text;
    // Reads by index and does not depend on the selection, which is empty at this point.
    dlg.m_combo.GetLBText(4, text);
    EXPECT_EQ(text, "PNG 8 Bit (Gray)");
    EXPECT_TRUE(dlg.m_events.empty()) << "selecting from code raises no CBN_SELCHANGE";
}

TEST_F(AfxDialogTest, ListViewRowsColumnsAndSearch) {
    EXPECT_EQ(dlg.m_list.InsertColumn(0, "PDF Files", LVCFMT_LEFT, 350), 0);
    EXPECT_EQ(dlg.m_list.InsertColumn(1, "Status", LVCFMT_LEFT, 80), 1);
    EXPECT_EQ(dlg.m_list.GetColumnWidth(0), 350);
    EXPECT_EQ(dlg.m_list.InsertItem(0, "/a/one.pdf"), 0);
    // Inserting at 0 again pushes "/a/one.pdf" down to row 1. After the next insert the rows are
    // Two, one, three, and all row numbers below count on that.
    EXPECT_EQ(dlg.m_list.InsertItem(0, "/a/Two.pdf"), 0);
    EXPECT_EQ(dlg.m_list.InsertItem(7, "/a/three.pdf"), 2) << "index clamped to the end";
    EXPECT_EQ(dlg.m_list.GetItemCount(), 3);
    EXPECT_TRUE(dlg.m_list.SetItemText(1, 1, "Done"));
    // With three rows and two columns, row 3 and column 2 are the first ones past the end. Writing
    // there fails and adds nothing.
    EXPECT_FALSE(dlg.m_list.SetItemText(3, 1, "x")) << "no such row";
    EXPECT_FALSE(dlg.m_list.SetItemText(0, 2, "x")) << "no such column";
    EXPECT_EQ(dlg.m_list.GetItemText(0, 0), "/a/Two.pdf");
    EXPECT_EQ(dlg.m_list.GetItemText(1, 1), "Done");
    // Reading a row that does not exist gives an empty text instead of an error.
    EXPECT_EQ(dlg.m_list.GetItemText(9, 0), "");
    CString longText(std::string(1000, 'x').c_str());
    dlg.m_list.SetItemText(2, 1, longText);
    EXPECT_EQ(dlg.m_list.GetItemText(2, 1), longText) << "texts longer than the first buffer";

    struct Case {
        const char* find;
        UINT flags;
        int expected;
        const char* why;
    } cases[] = {
        {"/a/two.pdf", LVFI_STRING, 0, "whole string, letter case ignored"},
        {"/A/ONE.PDF", LVFI_STRING, 1, "upper case"},
        {"/a/t", LVFI_STRING, -1, "a beginning is not the whole string"},
        {"/a/t", LVFI_PARTIAL, 0, "partial search takes beginnings"},
        {"Done", LVFI_STRING, -1, "only column 0 is searched"},
    };
    for (const Case& c : cases) {
        LVFINDINFOA info;
        info.flags = c.flags;
        info.psz = c.find;
        // The start value -1 searches from the first row. For "/a/t" with LVFI_PARTIAL both row 0
        // (Two) and row 2 (three) would match, and the first one wins.
        EXPECT_EQ(dlg.m_list.FindItem(&info, -1), c.expected) << c.why;
    }
    EXPECT_TRUE(dlg.m_list.DeleteAllItems());
    EXPECT_EQ(dlg.m_list.GetItemCount(), 0);
}

TEST_F(AfxDialogTest, ListViewRowTooltipCoversEveryColumnAndLongTextsElideInTheMiddle) {
    dlg.m_list.InsertColumn(0, "PDF Files", LVCFMT_LEFT, 120);
    dlg.m_list.InsertColumn(1, "Status", LVCFMT_LEFT, 80);
    // 11 + 200 + 11 = 222 characters, far wider than the 120 pixel column.
    const std::string path = "/home/user/" + std::string(200, 'd') + "/report.pdf";
    dlg.m_list.InsertItem(0, path.c_str());
    dlg.m_list.InsertItem(1, "/b.pdf");
    EXPECT_EQ(dlg.m_list.GetItemToolTip(0), "") << "none until set";
    // The tooltip is 222 + 1 + 300 = 523 characters with a line break inside, and must come back
    // whole.
    EXPECT_TRUE(dlg.m_list.SetItemToolTip(0, (path + "\n" + std::string(300, 'r')).c_str()));
    EXPECT_FALSE(dlg.m_list.SetItemToolTip(2, "x")) << "no such row";
    EXPECT_EQ(dlg.m_list.GetItemToolTip(0), (path + "\n" + std::string(300, 'r')).c_str());
    EXPECT_EQ(dlg.m_list.GetItemToolTip(1), "");
    EXPECT_EQ(dlg.m_list.GetItemToolTip(5), "");

    // Looks at the Qt tree itself, because Qt keeps a tooltip for each column: the text set for
    // the row has to be stored in both, or it would show over one column only.
    auto* tree = reinterpret_cast<QTreeWidget*>(dlg.m_list.m_hWnd);
    for (int column : {0, 1})
        EXPECT_EQ(tree->topLevelItem(0)->toolTip(column).toStdString(),
                  path + "\n" + std::string(300, 'r'))
            << "column " << column;
    // The file name stays visible in a narrow column.
    EXPECT_EQ(tree->textElideMode(), Qt::ElideMiddle);
}

TEST_F(AfxDialogTest, ProgressKeepsAFullRangeAndClampsThePosition) {
    // 70000 does not fit in 16 bits; a cut would leave 70000 - 65536 = 4464.
    dlg.m_progress.SetRange32(0, 70000);
    dlg.m_progress.SetPos(69999);
    int lower = -1, upper = -1;
    dlg.m_progress.GetRange(lower, upper);
    EXPECT_EQ(upper, 70000) << "no 16-bit cut";
    EXPECT_EQ(dlg.m_progress.GetPos(), 69999);
    EXPECT_EQ(dlg.m_progress.SetPos(80000), 69999) << "returns the previous position";
    EXPECT_EQ(dlg.m_progress.GetPos(), 70000) << "clamped to the range";
    // Shrinking the range pulls the position along, from 70000 down to the new upper end 3.
    dlg.m_progress.SetRange32(0, 3);
    EXPECT_EQ(dlg.m_progress.GetPos(), 3);
    dlg.m_progress.SetRange32(0, 0);
    EXPECT_EQ(dlg.m_progress.GetPos(), 0) << "an empty range";
}

TEST_F(AfxDialogTest, MenuCommandsAndGraying) {
    EXPECT_TRUE(AfxClickMenuItem(&dlg, ID_T_COMMAND));
    EXPECT_EQ(dlg.m_events, std::vector<std::string>{"ID_T_COMMAND"});
    CMenu* menu = dlg.GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuState(40002), static_cast<UINT>(MF_GRAYED)) << "GRAYED in the template";
    // EnableMenuItem returns the state from before the call, so the item reports enabled here and
    // grayed when it is switched back below. An id that the menu does not have gives -1.
    EXPECT_EQ(menu->EnableMenuItem(ID_T_COMMAND, MF_GRAYED), static_cast<UINT>(MF_ENABLED));
    EXPECT_FALSE(AfxClickMenuItem(&dlg, ID_T_COMMAND)) << "a grayed item cannot be chosen";
    EXPECT_EQ(menu->EnableMenuItem(ID_T_COMMAND, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(menu->EnableMenuItem(12345, MF_GRAYED), static_cast<UINT>(-1));
}

TEST_F(AfxDialogTest, KeysRouteToCommandsAndHelp) {
    dlg.m_edit.SetFocus();
    // Setting the focus may leave events of its own; the comparison after Enter allows for OnOK
    // alone.
    dlg.m_events.clear();
    AfxPressKey(&dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.m_events, std::vector<std::string>{"OnOK"}) << "Enter runs IDOK";
    dlg.m_btnOk.EnableWindow(FALSE);
    AfxPressKey(&dlg, Qt::Key_Return);
    // The count stays at the one OnOK from before, so the second Enter had no effect.
    EXPECT_EQ(dlg.m_events.size(), 1u) << "not while the default button is disabled";
    AfxPressKey(&dlg, Qt::Key_F1);
    EXPECT_EQ(dlg.m_nHelp, 1) << "F1 asks for help";
    AfxPressKey(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.m_events.back(), "OnCancel");
}

// The dialog outlives the first OnCancel, since the posted close still reaches it and is recorded
// as a second event.
TEST_F(AfxDialogTest, CloseBoxAndPostedCloseCancel) {
    QWidget* w = reinterpret_cast<QWidget*>(dlg.m_hWnd);
    w->close();
    EXPECT_EQ(dlg.m_events, std::vector<std::string>{"OnCancel"});
    dlg.PostMessage(WM_CLOSE);
    // PostMessage only queues the message. Handling it takes a turn of the event loop, which
    // processEvents gives.
    EXPECT_EQ(dlg.m_events.size(), 1u) << "posted: not yet handled";
    QApplication::processEvents();
    EXPECT_EQ(dlg.m_events.size(), 2u);
}

TEST_F(AfxDialogTest, FocusIsReportedByControl) {
    dlg.m_edit.SetFocus();
    // GetFocus has to return the same CWnd object as GetDlgItem, so here pointers are compared and
    // not only handles.
    EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_T_EDIT));
    dlg.m_list.SetFocus();
    EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_T_LIST));
}

// The control members live on inside dlg after their widgets are gone, so their handles must
// become null. Otherwise the GetItemCount call below would reach a deleted widget.
TEST_F(AfxDialogTest, DestroyUnbindsTheControls) {
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_edit.m_hWnd, nullptr);
    EXPECT_EQ(dlg.GetDlgItem(IDC_T_EDIT), nullptr);
    EXPECT_EQ(dlg.m_list.GetItemCount(), 0) << "a call on an unbound control does nothing";
}

TEST(AfxModal, DoModalRunsUntilEndDialogAndReturnsItsValue) {
    AfxEnsureGuiApplication();
    RegisterTestTemplate();
    CTestDlg dlg;
    bool sawWindow = false;
    // The hook is called from within DoModal and ends the dialog there. No user is present, so
    // without EndDialog the modal loop would not return.
    AfxSetModalDialogHook([&](CDialog* p) {
        sawWindow = p == &dlg && dlg.m_edit.m_hWnd != nullptr;
        p->EndDialog(42);
    });
    EXPECT_EQ(dlg.DoModal(), 42);
    // The hook refers to dlg and sawWindow by reference and must not stay set once they are gone.
    AfxSetModalDialogHook(nullptr);
    EXPECT_TRUE(sawWindow) << "the hook runs with the window built and bound";
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "the window is gone after DoModal";

    CDialog missing(31337);
    EXPECT_EQ(missing.DoModal(), -1) << "no such template";
}

} // namespace

namespace {

// The Qt box behind MessageBoxA: caption, text, icon and buttons, owned by the active window,
// answered by clicking its button.
TEST(AfxMessageBox, QtBoxShowsTheTextAndReturnsTheButton) {
    AfxEnsureGuiApplication();
    RegisterTestTemplate();
    // Must exist before a box is asked for: without desktop services MessageBoxA would write to
    // stderr and show no Qt box.
    CAfxDesktop desktop;
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    QApplication::setActiveWindow(reinterpret_cast<QWidget*>(dlg.m_hWnd));
    EXPECT_EQ(GetActiveWindow(), dlg.m_hWnd);

    struct Case {
        UINT type;
        QMessageBox::StandardButton click;
        int expected;
    } cases[] = {
        {MB_ICONINFORMATION, QMessageBox::Ok, IDOK},
        {MB_ICONINFORMATION | MB_YESNO, QMessageBox::No, IDNO},
        {MB_ICONINFORMATION | MB_YESNO, QMessageBox::Yes, IDYES},
    };
    for (const Case& c : cases) {
        // Activated again for each row, because the box of the previous row took the activation
        // and GetActiveWindow supplies the owner below.
        QApplication::setActiveWindow(reinterpret_cast<QWidget*>(dlg.m_hWnd));
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QWidget* parent = nullptr;
        // MessageBoxA blocks until the box is answered, so the answer is queued beforehand. The
        // timer fires in the box's own event loop, and the captured locals are still alive then
        // because the call has not returned.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            parent = box->parentWidget();
            // The click closes the box, so everything about it is copied out before.
            box->button(c.click)->click();
        });
        EXPECT_EQ(
            MessageBoxA(GetActiveWindow(), "The output folder isn't exist.", "Information", c.type),
            c.expected);
        EXPECT_EQ(caption, "Information");
        EXPECT_EQ(text, "The output folder isn't exist.");
        EXPECT_EQ(icon, QMessageBox::Information);
        EXPECT_EQ(parent, reinterpret_cast<QWidget*>(dlg.m_hWnd)) << "owned by the dialog";
    }
}

} // namespace

namespace {

// The main dialog's template laid out in pixels: every control at its dialog-unit rectangle
// converted with the font's base units, and the tab order that of the template.
TEST(AfxLayout, MainTemplateIsLaidOutInDialogUnitsOfItsFont) {
    AfxEnsureGuiApplication();
    CDialog dlg(102);
    ASSERT_TRUE(dlg.Create());
    QWidget* top = reinterpret_cast<QWidget*>(dlg.m_hWnd);
    QFontMetrics metrics(top->font());
    // Average width of a letter, rounded to the nearest pixel. The 52 letters divided by 26 give
    // twice the average; adding 1 and halving rounds it. A width of 340 gives 13, then 14 / 2 = 7,
    // for a true average of about 6.5.
    int baseX =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
         1) /
        2;
    int baseY = metrics.height();
    EXPECT_EQ(top->font().pointSize(), 8);
    if (!QFontDatabase::hasFamily("Tahoma")) {
        EXPECT_NE(top->font().family(), "Tahoma") << "falls back to the desktop's sans font";
    }

    CRect client;
    dlg.GetClientRect(&client);
    // A horizontal dialog unit is a quarter of baseX and a vertical one an eighth of baseY; the +
    // 2 and + 4 round to the nearest pixel. With base units 6 and 13 the client area is (2718 + 2)
    // / 4 = 680 by (3146 + 4) / 8 = 393.
    EXPECT_EQ(client.Width(), (453 * baseX + 2) / 4);
    EXPECT_EQ(client.Height(), (242 * baseY + 4) / 8);
    EXPECT_FALSE(top->windowFlags() & Qt::WindowMaximizeButtonHint) << "no maximize box";
    // Equal minimum and maximum sizes leave the user nothing to resize.
    EXPECT_EQ(top->minimumSize(), top->maximumSize()) << "fixed size";

    const AFX_DLGTEMPLATE* t = AfxGetResources().FindDialog(102);
    ASSERT_NE(t, nullptr);
    for (const AFX_DLGITEM& item : t->items) {
        // Items with id -1 cannot be told apart by id, so GetDlgItem is no way to find them.
        if (item.nID == -1)
            continue;
        QWidget* w = reinterpret_cast<QWidget*>(dlg.GetDlgItem(item.nID)->m_hWnd);
        // MapDialogRect converts a rectangle in place, so the item's size is first turned into
        // right and bottom edges.
        CRect r(item.x, item.y, item.x + item.cx, item.y + item.cy);
        dlg.MapDialogRect(r);
        EXPECT_EQ(w->x(), r.left) << item.nID;
        EXPECT_EQ(w->y(), r.top) << item.nID;
        EXPECT_EQ(w->width(), r.Width()) << item.nID;
        if (item.nID != 1004) { // a combo box's template height includes its drop-down list
            EXPECT_EQ(w->height(), r.Height()) << item.nID;
        }
    }

    // Tab order: the visible, enabled tab stops in template order.
    std::vector<int> order;
    QWidget* first = reinterpret_cast<QWidget*>(dlg.GetDlgItem(1001)->m_hWnd);
    QWidget* w = first;
    // The focus chain is a ring, so the walk ends when it is back at its start. The test stands at
    // the end of the loop because w equals first at the beginning.
    do {
        // The chain also holds widgets that Tab skips and ones that Qt made for itself. The first
        // condition removes the former, and FromHandle gives null for a widget without a CWnd.
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            if (CWnd* wnd = CWnd::FromHandle(reinterpret_cast<HWND>(w)))
                order.push_back(wnd->GetDlgCtrlID());
        w = w->nextInFocusChain();
    } while (w != first);
    // 1001 comes before 1000, so the order is that of the template and not of the ids. The last
    // entry, 1, is IDOK.
    EXPECT_EQ(order, (std::vector<int>{1001, 1000, 1002, 1003, 1019, 1020, 1}));
}

} // namespace
