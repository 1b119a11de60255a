/*
 * Holds the message spy and plays menu clicks and key presses into a window. Both kinds of input
 * run through AfxCallOnGuiThread, which blocks the caller until they are handled, so locals
 * captured by reference stay valid and hold the result on return.
 */
#include "AfxSeams.h"

#include "AfxGuiThread.h"
#include "AfxWidgets.h"
#include "CMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>

namespace {
AfxMessageSpy& Spy() {
    static AfxMessageSpy spy;
    return spy;
}
} // namespace

void AfxSetMessageSpy(AfxMessageSpy spy) {
    Spy() = std::move(spy);
}

void AfxSpyMessage(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Calling an empty std::function throws, so a removed spy must be tested for.
    if (Spy())
        Spy()(pWnd, message, wParam, lParam);
}

BOOL AfxClickMenuItem(CWnd* pWnd, UINT nID) {
    BOOL clicked = FALSE;
    AfxCallOnGuiThread([&] {
        CMenu* menu = pWnd ? pWnd->GetMenu() : nullptr;
        auto* bar = menu ? reinterpret_cast<QMenuBar*>(menu->m_hMenu) : nullptr;
        if (!bar)
            return;
        for (QAction* action : bar->findChildren<QAction*>()) {
            QVariant id = action->property("afxCommandId");
            if (id.isValid() && id.toUInt() == nID && action->isEnabled()) {
                action->trigger();
                clicked = TRUE;
                return;
            }
        }
    });
    return clicked;
}

void AfxPressKey(CWnd* pWnd, int qtKey) {
    AfxCallOnGuiThread([&] {
        QWidget* top = pWnd ? AfxWidget(pWnd->m_hWnd) : nullptr;
        if (!top)
            return;
        // focusWidget() names the window's focus child even while the window is inactive; without
        // one the window itself gets the keys.
        QWidget* target = top->focusWidget() ? top->focusWidget() : top;
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    });
}
