#pragma once
// A progress bar with a 32-bit range (no 16-bit cut). Calls from other threads run on the GUI
// thread.
#include "CWnd.h"

class CProgressCtrl : public CWnd {
public:
    void SetRange32(int nLower, int nUpper) {
        SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), static_cast<LPARAM>(nUpper));
    }
    // Position is kept within the range; returns the previous position.
    int SetPos(int nPos) {
        return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos)));
    }
    int GetPos() const {
        return static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETPOS));
    }
    void GetRange(int& nLower, int& nUpper) const {
        auto* self = const_cast<CProgressCtrl*>(this);
        nLower = static_cast<int>(self->SendMessage(PBM_GETRANGE, TRUE));
        nUpper = static_cast<int>(self->SendMessage(PBM_GETRANGE, FALSE));
    }
};
