/*
 * Defines the shared application object and reads window handles as widgets.
 */
#include "DialogTestSupport.h"

#include <QWidget>

CWinApp g_testApp;

QWidget* Widget(CWnd& wnd) {
    return reinterpret_cast<QWidget*>(wnd.m_hWnd);
}
