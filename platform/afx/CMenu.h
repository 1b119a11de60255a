#pragma once
// A window's menu bar, built from a menu template; items are found by command id.
// Calls from other threads run synchronously on the GUI thread.
#include "AfxDefs.h"
#include "CString.h"

typedef struct HMENU__* HMENU;

class CMenu {
public:
    CMenu() = default;
    explicit CMenu(HMENU hMenu) : m_hMenu(hMenu) {}
    HMENU m_hMenu = nullptr; // the Qt menu bar

    // nEnable: MF_ENABLED, MF_GRAYED or MF_DISABLED, by command (MF_BYCOMMAND).
    // Returns the item's previous state (MF_ENABLED or MF_GRAYED), or (UINT)-1 when no item has
    // the id.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    // MF_ENABLED, MF_GRAYED or MF_SEPARATOR of the item with command nID, or (UINT)-1.
    UINT GetMenuState(UINT nID, UINT nFlags = MF_BYCOMMAND) const;
};
