#pragma once
// The GUI half of the platform layer in one include: MFC-shaped windows, dialogs, controls,
// menus, threads and the desktop's dialogs over Qt 6 Widgets.
#include "AfxDefs.h"
#include "AfxGuiThread.h"
#include "AfxShellDialogs.h"
#include "CButton.h"
#include "CComboBox.h"
#include "CDialog.h"
#include "CEdit.h"
#include "CFileDialog.h"
#include "CListCtrl.h"
#include "CMenu.h"
#include "CProgressCtrl.h"
#include "CStatic.h"
#include "CWinApp.h"
#include "CWinThread.h"
#include "CWnd.h"
#include "CStringArray.h"
