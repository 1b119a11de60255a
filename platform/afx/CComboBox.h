#pragma once
// A drop-down list. Selecting from code raises no CBN_SELCHANGE; a user's choice does.
// Calls from other threads run on the GUI thread.
#include "CWnd.h"

class CComboBox : public CWnd {
public:
    // Appends the entry (the list is unsorted); returns its index.
    int AddString(LPCSTR lpszString) {
        return Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString));
    }
    int GetCount() const { return Send(CB_GETCOUNT); }
    // Index of the selection, or CB_ERR when nothing is selected.
    int GetCurSel() const { return Send(CB_GETCURSEL); }
    // Selects entry nSelect (-1 clears); returns nSelect, or CB_ERR when out of range.
    int SetCurSel(int nSelect) { return Send(CB_SETCURSEL, static_cast<WPARAM>(nSelect)); }
    // First entry after nIndexStart (-1: from the start, wrapping round) equal to lpszFind as a
    // whole string, letter case ignored; CB_ERR when none.
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
        return Send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart),
                    reinterpret_cast<LPARAM>(lpszFind));
    }
    // Text of entry nIndex ("" when out of range).
    void GetLBText(int nIndex, CString& rString) const {
        int length = Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex));
        if (length == CB_ERR) {
            rString.Empty();
            return;
        }
        char* buffer = rString.GetBuffer(length + 1);
        Send(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buffer));
        rString.ReleaseBuffer(length);
    }

private:
    int Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(message, wParam, lParam));
    }
};
