#pragma once
// A list view in report mode: rows of texts under columns. Calls from other threads run on the
// GUI thread (as the list view's messages are sent there).
#include "CWnd.h"

class CListCtrl : public CWnd {
public:
    // Adds a column at the end; nWidth in pixels; returns its index.
    int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT,
                     int nWidth = -1);
    // Inserts a row with text in column 0 at nItem (clamped to the row count); returns its index.
    int InsertItem(int nItem, LPCSTR lpszItem);
    // Mask LVIF_TEXT with pItem->pszText; returns the index or -1.
    int InsertItem(const LVITEMA* pItem);
    // Sets the text of column nSubItem of row nItem; FALSE when either is out of range.
    BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText);
    // Text of column nSubItem of row nItem, "" when out of range.
    CString GetItemText(int nItem, int nSubItem) const;
    // Tooltip shown over every column of row nItem ("" shows none); FALSE when out of range.
    BOOL SetItemToolTip(int nItem, LPCSTR lpszText);
    // Tooltip of row nItem, "" when none or out of range.
    CString GetItemToolTip(int nItem) const;
    int GetItemCount() const;
    // Row after nStart (-1: from the first) whose column 0 matches pFindInfo: LVFI_STRING is
    // the whole string, LVFI_PARTIAL its beginning, letter case ignored; -1 when none.
    int FindItem(LVFINDINFOA* pFindInfo, int nStart = -1) const;
    BOOL DeleteAllItems();
    // Removes row nItem; FALSE when out of range.
    BOOL DeleteItem(int nItem);
    // The first row after nItem (-1: from the first) that nFlags asks for: LVNI_SELECTED a
    // selected one, LVNI_ALL any; -1 when none.
    int GetNextItem(int nItem, int nFlags) const;
    UINT GetSelectedCount() const;
    // Sets the bits of nState that nMask names on row nItem (-1: every row); only
    // LVIS_SELECTED is kept. FALSE when out of range.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    // The first popup of menu resource nIDMenu becomes the list's context menu (the layer's own
    // LVM_SETCONTEXTMENU); FALSE when there is no such menu.
    BOOL SetContextMenu(UINT nIDMenu);
    int GetColumnWidth(int nCol) const;
};
