#pragma once
// The resources built into the executable with Qt's resource system (res/): the resource script's
// templates and menus, its icons and its bitmaps. GUI thread.
#include "AfxDefs.h"
#include "ResourceScript.h"

#include <QIcon>
#include <QPixmap>

// The built-in script (":/res/Folinex.rc" and its includes), parsed on first use. Tests may add
// scripts of their own with AfxAddResourceScript.
const CResourceScript& AfxGetResources();
// Parses text into the built-in resources (its #include files are built-in ones); later
// definitions replace earlier ones of the same id.
bool AfxAddResourceScript(const std::string& text, std::string* error = nullptr);

// The icon resource nID as a handle that lives for the process; null when there is none.
HICON AfxLoadIcon(UINT nID);
// The image behind an icon handle (an empty icon for null).
QIcon AfxIconOf(HICON hIcon);
// The bitmap resource nID; a null pixmap when there is none.
QPixmap AfxLoadBitmap(UINT nID);
