#pragma once
// For tests that drive the dialogs offscreen: the application object and the widget finder.
#include "Afx.h"

class QWidget;

// The application object of the test executable: the dialogs load their icon through it, and a
// test may make a dialog the main window (m_pMainWnd) for F1 and owner lookups.
extern CWinApp g_testApp;

// The Qt widget behind a window or control of the GUI layer (null when it has none).
QWidget* Widget(CWnd& wnd);
