#pragma once
// A push button or check box. Calls from other threads run on the GUI thread.
#include "CWnd.h"

class CButton : public CWnd {
public:
    // BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE (always BST_UNCHECKED for a push button).
    int GetCheck() const {
        return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK));
    }
    // Sets the check state without a BN_CLICKED notification.
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
    // Clicks as the user would: toggles a check box and notifies BN_CLICKED; nothing when disabled.
    void Click() { SendMessage(BM_CLICK); }
};
