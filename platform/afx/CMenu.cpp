/*
 * Menu items are looked up by the command id stored as a property on their Qt actions, then
 * enabled, disabled or queried. Both public methods do the lookup and the access inside one call
 * on the GUI thread, and report (UINT)-1 if the lookup finds nothing.
 */
#include "CMenu.h"

#include "AfxGuiThread.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>

namespace {
QAction* FindAction(HMENU hMenu, UINT nID) {
    auto* bar = reinterpret_cast<QMenuBar*>(hMenu);
    if (!bar)
        return nullptr;
    for (QAction* action : bar->findChildren<QAction*>()) {
        // The search is recursive, so it also meets actions without an id; their invalid property
        // would convert to 0 and match nID 0 without the isValid test.
        QVariant id = action->property("afxCommandId");
        if (id.isValid() && id.toUInt() == nID)
            return action;
    }
    return nullptr;
}
} // namespace

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    UINT previous = static_cast<UINT>(-1);
    AfxCallOnGuiThread([&] {
        if (QAction* action = FindAction(m_hMenu, nIDEnableItem)) {
            previous = action->isEnabled() ? MF_ENABLED : MF_GRAYED;
            // Either flag disables the item, as Qt has a single disabled state; that is why the
            // previous state is never reported as MF_DISABLED.
            action->setEnabled((nEnable & (MF_GRAYED | MF_DISABLED)) == 0);
        }
    });
    return previous;
}

UINT CMenu::GetMenuState(UINT nID, UINT) const {
    UINT state = static_cast<UINT>(-1);
    AfxCallOnGuiThread([&] {
        if (QAction* action = FindAction(m_hMenu, nID))
            state = action->isSeparator() ? MF_SEPARATOR
                                          : (action->isEnabled() ? MF_ENABLED : MF_GRAYED);
    });
    return state;
}
