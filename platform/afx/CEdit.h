#pragma once
// A single-line edit. SetWindowText raises EN_CHANGE. Calls from other threads run on the GUI
// thread.
#include "CWnd.h"

class CEdit : public CWnd {
public:
    // Limits what the user can type or paste to nChars characters (0: no limit); text set by
    // code is never cut.
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
};
