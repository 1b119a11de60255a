/*
 * Shows message boxes with Qt and reports the active window, translating between Win32 flags, ids
 * and handles and their Qt counterparts. A box may be asked for on another thread, in which case
 * the call is carried to the GUI thread and its answer comes back through a captured local.
 */
#include "CAfxDesktop.h"

#include "AfxGuiThread.h"
#include "AfxWidgets.h"
#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>

int CAfxDesktop::ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    int result = IDOK;
    // The call returns only after the box has closed, so capturing result and the caller's string
    // pointers by reference is sound.
    AfxCallOnGuiThread([&] {
        AfxEnsureGuiApplication();
        // Any live top-level window may own the box (the dialog, or another box).
        QWidget* parent = AfxWidget(owner);
        // AfxWidget knows only registered widgets, and the QMessageBox made below is not one, so
        // its handle has to be matched against Qt's top-level windows. If nothing matches, the box
        // has no parent.
        if (!parent && owner)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (AfxHandle(top) == owner)
                    parent = top;
        QMessageBox box(parent);
        box.setWindowTitle(QString::fromLocal8Bit(caption));
        box.setText(QString::fromLocal8Bit(text));
        switch (type & MB_ICONMASK) {
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        }
        switch (type & MB_TYPEMASK) {
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MB_YESNOCANCEL:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
        }
        switch (box.exec()) {
        case QMessageBox::Yes:
            result = IDYES;
            break;
        case QMessageBox::No:
            result = IDNO;
            break;
        case QMessageBox::Cancel:
            result = IDCANCEL;
            break;
        // A pressed Ok button also lands here, so a box with Ok and Cancel yields IDOK.
        default:
            // Closing a box that has no Cancel button counts as its only answer.
            result = (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
        }
    });
    return result;
}

HWND CAfxDesktop::ActiveWindow() {
    // The active window belongs to the GUI thread; other threads have none.
    if (!QCoreApplication::instance() || !AfxIsGuiThread())
        return nullptr;
    // A modal widget comes first because it blocks input to the windows beneath it.
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    return AfxHandle(w);
}
