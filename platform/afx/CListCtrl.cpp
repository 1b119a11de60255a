#include "CListCtrl.h"

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth) {
    LVCOLUMNA column;
    // LVCF_WIDTH goes into the mask only for a width of 0 or more, so the default of -1 leaves cx
    // marked as not supplied, while 0 is passed on as a real width.
    column.mask = LVCF_FMT | LVCF_TEXT | (nWidth >= 0 ? LVCF_WIDTH : 0);
    column.fmt = nFormat;
    column.cx = nWidth;
    column.pszText = const_cast<LPSTR>(lpszColumnHeading);
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(nCol),
                                        reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem) {
    LVITEMA item;
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    return InsertItem(&item);
}

int CListCtrl::InsertItem(const LVITEMA* pItem) {
    return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(pItem)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText) {
    LVITEMA item;
    item.iSubItem = nSubItem;
    // A null text is sent as "", so passing null clears the cell.
    item.pszText = const_cast<LPSTR>(lpszText ? lpszText : "");
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

namespace {
// Reads a row's text of any length through message, growing the buffer until it fits.
CString ReadRowText(CListCtrl& list, UINT message, int nItem, int nSubItem) {
    CString text;
    // A result of size - 1 characters may have been cut off, so only a shorter one is accepted. A
    // 300-character text fills the first buffer (255 of 256), then fits in the second, of 1024; a
    // text of exactly 255 also takes the second pass.
    for (int size = 256;; size *= 4) {
        LVITEMA item;
        item.iSubItem = nSubItem;
        item.pszText = text.GetBuffer(size);
        item.cchTextMax = size;
        auto n = static_cast<int>(list.SendMessage(message, static_cast<WPARAM>(nItem),
                                                   reinterpret_cast<LPARAM>(&item)));
        text.ReleaseBuffer(n);
        if (n < size - 1)
            return text;
    }
}
} // namespace

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    return ReadRowText(const_cast<CListCtrl&>(*this), LVM_GETITEMTEXTA, nItem, nSubItem);
}

BOOL CListCtrl::SetItemToolTip(int nItem, LPCSTR lpszText) {
    LVITEMA item;
    item.pszText = const_cast<LPSTR>(lpszText ? lpszText : "");
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTOOLTIPA, static_cast<WPARAM>(nItem),
                                         reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemToolTip(int nItem) const {
    // The tooltip belongs to the whole row, so the column passed is just 0.
    return ReadRowText(const_cast<CListCtrl&>(*this), LVM_GETITEMTOOLTIPA, nItem, 0);
}

int CListCtrl::GetItemCount() const {
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMCOUNT));
}

int CListCtrl::FindItem(LVFINDINFOA* pFindInfo, int nStart) const {
    // Widening nStart as a signed value first keeps -1 intact in the unsigned WPARAM.
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(
        LVM_FINDITEMA, static_cast<WPARAM>(static_cast<INT_PTR>(nStart)),
        reinterpret_cast<LPARAM>(pFindInfo)));
}

BOOL CListCtrl::DeleteAllItems() {
    return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS));
}

BOOL CListCtrl::DeleteItem(int nItem) {
    return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nItem)));
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(
        LVM_GETNEXTITEM, static_cast<WPARAM>(static_cast<INT_PTR>(nItem)),
        static_cast<LPARAM>(nFlags)));
}

UINT CListCtrl::GetSelectedCount() const {
    return static_cast<UINT>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETSELECTEDCOUNT));
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEMA item;
    item.mask = LVIF_STATE;
    item.state = nState;
    item.stateMask = nMask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE,
                                         static_cast<WPARAM>(static_cast<INT_PTR>(nItem)),
                                         reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetContextMenu(UINT nIDMenu) {
    return static_cast<BOOL>(SendMessage(LVM_SETCONTEXTMENU, static_cast<WPARAM>(nIDMenu)));
}

int CListCtrl::GetColumnWidth(int nCol) const {
    return static_cast<int>(
        const_cast<CListCtrl*>(this)->SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)));
}
