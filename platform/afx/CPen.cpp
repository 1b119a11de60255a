/*
 * Stores a pen's attributes as plain values, raising widths below 1 to 1, and resets them to the
 * defaults on deletion.
 */
#include "CPen.h"

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    m_bCreated = true;
    m_nStyle = nPenStyle;
    m_nWidth = nWidth < 1 ? 1 : nWidth;
    m_crColor = crColor;
    return TRUE;
}

BOOL CPen::DeleteObject() {
    BOOL had = m_bCreated;
    *this = CPen();
    // A second call in a row returns FALSE, since the reset cleared m_bCreated.
    return had;
}
