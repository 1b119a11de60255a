#pragma once
// Points and sizes with their Win32 layout and the MFC helpers around them.
#include "AfxDefs.h"

struct POINT {
    LONG x = 0, y = 0;
};
typedef POINT* LPPOINT;
typedef const RECT* LPCRECT;

struct CPoint : POINT {
    CPoint() = default;
    CPoint(LONG ax, LONG ay) { x = ax, y = ay; }
    operator LPPOINT() { return this; }
};

struct SIZE {
    LONG cx = 0, cy = 0;
};

struct CSize : SIZE {
    CSize() = default;
    CSize(LONG w, LONG h) { cx = w, cy = h; }
};

// Signed coordinates packed into a message's lParam.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
