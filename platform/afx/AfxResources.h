#pragma once
// The resources built into the executable with Qt's resource system (res/): the resource script's
// templates and menus, its icons and its bitmaps. GUI thread.
#include "AfxDefs.h"
#include "ResourceScript.h"

#include <QIcon>
#include <QPixmap>

// The script that dialogs, menus, icons and bitmaps are built from: the one the services in place
// give (CAfxServices::Resources), by default the built-in script.
const CResourceScript& AfxGetResources();

// The icon resource nID as a handle that lives for the process; null when there is none.
HICON AfxLoadIcon(UINT nID);
// The image behind an icon handle (an empty icon for null).
QIcon AfxIconOf(HICON hIcon);
// The bitmap resource nID; a null pixmap when there is none.
QPixmap AfxLoadBitmap(UINT nID);
