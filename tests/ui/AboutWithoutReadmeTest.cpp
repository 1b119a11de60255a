// The About box of a program that finds no README (this executable is built into a folder
// without one): the documentation link is disabled and opens nothing.
#include "AfxSeams.h"
#include "CAboutDlg.h"
#include "CDesktopStandIn.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(AboutWithoutReadme, TheLinkIsDisabledAndOpensNothing) {
    AfxEnsureGuiApplication();
    std::vector<std::vector<std::string>> opened;
    CDesktopStandIn desktop;
    desktop.launch = [&](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return true;
    };
    CAboutDlg box;
    ASSERT_TRUE(box.Create());
    box.ShowWindow(SW_SHOW);
    EXPECT_EQ(AboutLinkTarget(), "");
    EXPECT_EQ(box.m_link.GetURL(), nullptr);
    EXPECT_FALSE(box.m_link.IsWindowEnabled());

    QWidget* link = reinterpret_cast<QWidget*>(box.m_link.m_hWnd);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(
            type, QPointF(4, 4), QPointF(link->mapToGlobal(QPoint(4, 4))), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(link, &event);
    }
    EXPECT_TRUE(opened.empty()) << "a click on the disabled link opens nothing";
    box.DestroyWindow();
}
