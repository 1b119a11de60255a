#pragma once
// Icons and bitmaps of the executable's resources (res/), as Qt images. GUI thread.
#include "AfxDefs.h"

#include <QIcon>
#include <QPixmap>

// The icon resource nID as a handle that lives for the process; null when there is none.
HICON AfxLoadIcon(UINT nID);
// The image behind an icon handle (an empty icon for null).
QIcon AfxIconOf(HICON hIcon);
// The bitmap resource nID; a null pixmap when there is none.
QPixmap AfxLoadBitmap(UINT nID);
