#pragma once
// Files dropped from the desktop's file manager onto a window. GUI thread.
#include "CWnd.h"

// Lets pWnd's window, and every control in it, take drops of local files (TRUE) or stops that
// (FALSE). A drop that carries local files calls pWnd->OnDropFiles with their full paths in the
// order of the drop; a drag of anything else (text, remote links) is left to the control under
// the pointer, so an edit still takes dropped text.
void DragAcceptFiles(CWnd* pWnd, BOOL bAccept);
