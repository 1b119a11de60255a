// The About box and its link on Qt's offscreen platform: the content, the link's colours and
// underline on a grabbed image, the click that opens the target and notifies the box, a press
// dragged outside, the tooltip, and the ways the box ends.
#include "AfxSeams.h"
#include "CAboutDlg.h"
#include "CDesktopStandIn.h"
#include "DialogTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Moves the cursor first and then delivers a synthetic event at the same point, so code that asks
// QCursor::pos() and code that reads the event agree. The button argument is the one that changed
// and buttons are those held afterwards: a left release passes LeftButton and NoButton. sendEvent
// runs the handler before it returns, so the effects can be checked at once. The point may lie
// outside the widget, as (-20, -20) does, which acts out a drag with the mouse captured.
void Mouse(CWnd& wnd, QEvent::Type type, QPoint local, Qt::MouseButton button,
           Qt::MouseButtons buttons) {
    QWidget* w = Widget(wnd);
    QCursor::setPos(w->mapToGlobal(local));
    QMouseEvent event(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A COLORREF keeps red in its low byte and a QRgb keeps it in bits 16 to 23, so the value is
// carried over component by component.
QColor ColorOf(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The desktop's face of dialogs and buttons.
QColor ButtonFace() {
    return QApplication::palette().color(QPalette::Window);
}

// What the link shows: the text colour (the pixel that differs most from the background), and the
// row of the underline (a row whose pixels are mostly one colour other than the background).
struct LinkLook {
    QColor text;
    int underlineRow = -1;
    QColor underline;
    QSize size;
};

// Does not move the pointer, so it reads the state that the last mouse event left behind. Tests
// also call it just for the resizing done by the first grab.
LinkLook Look(CWnd& link) {
    // The first paint sizes the control to its text; the second shows it at that size.
    Widget(link)->grab();
    // One fixed format with opaque pixels makes equal colours equal keys in the counting below.
    QImage image = Widget(link)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QColor background = ButtonFace();
    LinkLook look;
    look.size = image.size();
    int best = -1;
    for (int y = 0; y < image.height(); ++y) {
        std::map<QRgb, int> counts;
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
        // A colour must fill at least 60 percent of the row: at a width of 100 that is 60 pixels.
        // Since this is more than half, two colours cannot both qualify in one row. If several
        // rows qualify, the lowest one is kept.
        for (auto [rgb, count] : counts)
            if (QColor(rgb) != background && count * 10 >= image.width() * 6) {
                look.underlineRow = y;
                look.underline = QColor(rgb);
            }
        // The underline row is left out so that the text colour comes from the glyphs and the two
        // colours are measured apart.
        if (y == look.underlineRow)
            continue;
        for (int x = 0; x < image.width(); ++x) {
            QColor c(image.pixel(x, y));
            int distance = std::abs(c.red() - background.red()) +
                           std::abs(c.green() - background.green()) +
                           std::abs(c.blue() - background.blue());
            // Anti-aliased edges blend towards the background, so the farthest pixel is the one
            // closest to the full ink colour. Because best starts at -1, even a blank image yields
            // a colour, namely the background.
            if (distance > best) {
                best = distance;
                look.text = c;
            }
        }
    }
    return look;
}

// The colour among candidates nearest to c.
COLORREF Nearest(QColor c, std::vector<COLORREF> candidates) {
    // The list must not be empty. Smoothed glyphs need not hold the exact text colour, hence a
    // nearest match: (40, 40, 255) is 80 away from blue, 230 from purple and 510 from red, so it
    // counts as blue. On a tie the earlier candidate wins.
    COLORREF nearest = candidates[0];
    int best = INT_MAX;
    for (COLORREF candidate : candidates) {
        QColor k = ColorOf(candidate);
        int d = std::abs(c.red() - k.red()) + std::abs(c.green() - k.green()) +
                std::abs(c.blue() - k.blue());
        if (d < best) {
            best = d;
            nearest = candidate;
        }
    }
    return nearest;
}

// The link's text colours at rest, under the pointer and while pressed, in that order.
const COLORREF kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0), kPurple = RGB(200, 0, 225);

// Gives each test a shown, modeless box of its own, with launches and command messages recorded so
// that a click can be judged by both.
class AboutDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxEnsureGuiApplication();
        // Keeps the argument list instead of starting a program, and answers true as a launch that
        // worked.
        m_desktop.launch = [this](const std::vector<std::string>& argv) {
            m_opened.push_back(argv);
            return true;
        };
        // The spy is in place before the box is created, so a command sent during creation would
        // be recorded too and would break the tests that expect an empty list.
        AfxSetMessageSpy([this](CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam) {
            if (pWnd == &m_box && message == WM_COMMAND)
                m_commands.push_back({wParam, lParam});
        });
        ASSERT_TRUE(m_box.Create());
        m_box.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // The spy captures the fixture, and the modal hook captures locals of a test, so both must
        // be gone before those objects are.
        AfxSetMessageSpy(nullptr);
        AfxSetModalDialogHook(nullptr);
    }

    // Declared before the box, so it is built first and outlives it.
    CDesktopStandIn m_desktop;
    CAboutDlg m_box;
    std::vector<std::vector<std::string>> m_opened;
    std::vector<std::pair<WPARAM, LPARAM>> m_commands;
};

TEST_F(AboutDlgTest, ShowsNameCreditsNoticeAndALinkToTheReadme) {
    CString first;
    m_box.GetDlgItem(IDC_STATIC)->GetWindowText(first);
    // The 13 characters include the line break, so a longer version number such as 1.001 would
    // fail.
    EXPECT_EQ(first.Left(13), "Folinex 1.00\n");

    CString notice;
    m_box.m_staticNotice.GetWindowText(notice);
    // Every library linked, with its licence.
    for (const char* part :
         {"GPL-3.0-or-later", "Poppler (GPL-2.0-or-later)", "Qt 6 (LGPL-3.0)",
          "jbig2dec (AGPL-3.0-or-later)", "ISA-L (BSD-3-Clause)", "zlib (Zlib)", "lcms2 (MIT)",
          "libtiff (libtiff licence)", "OpenSSL (Apache-2.0)", "nlohmann-json (MIT)",
          "libarchive (BSD-2-Clause)", "libseccomp (LGPL-2.1)",
          "OpenJPEG (BSD-2-Clause)", "libpng (libpng-2.0)", "libjpeg-turbo", "FreeType",
          "Fontconfig (MIT)", "NSS (MPL-2.0)"})
        EXPECT_NE(notice.Find(part), -1) << part;
    // And all of it shows: the label is tall enough for its wrapped lines.
    auto* label = qobject_cast<QLabel*>(Widget(m_box.m_staticNotice));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
    // The sandbox line has to close the notice. Its fixed start is compared below, and what
    // follows those 33 characters is left open.
    EXPECT_EQ(notice.Right(AboutSandboxLine().GetLength()), AboutSandboxLine());
    EXPECT_EQ(AboutSandboxLine().Left(33), "Sandbox of the export processes: ");

    CString url(m_box.m_link.GetURL());
    ASSERT_EQ(url.Left(8), "file:///");
    EXPECT_EQ(url.Right(10), "/README.md");
    struct stat st;
    EXPECT_EQ(stat(url.Mid(7), &st), 0) << "the README exists: " << url.GetString();

    EXPECT_EQ(m_box.m_link.GetToolTipText(), url) << "the tooltip names the target";
    // The tooltip test below measures against these two numbers written out, so a change here must
    // be carried over there.
    EXPECT_EQ(CHyperLink::kToolTipInitialMs, 1200);
    EXPECT_EQ(CHyperLink::kToolTipAutoPopMs, 1600);
}

TEST_F(AboutDlgTest, FileUrlsEncodeEveryByteOutsideTheSafeSet) {
    struct Case {
        const char* path;
        const char* url;
        const char* why;
    } cases[] = {
        {"/usr/share/doc/folinex/README.md", "file:///usr/share/doc/folinex/README.md", "plain"},
        {"/my docs/#1 100%/a?b.md", "file:///my%20docs/%231%20100%25/a%3Fb.md",
         "space, hash, percent and question mark would change the URL's meaning"},
        {"/Caf\xC3\xA9/R.md", "file:///Caf%C3%A9/R.md", "bytes above 127"},
    };
    // Encoding works on bytes and leaves the slashes alone: '#' is 0x23 and becomes %23, while the
    // accented letter is two bytes in UTF-8 and becomes %C3%A9.
    for (const Case& c : cases)
        EXPECT_EQ(FileUrlOf(c.path), c.url) << c.why;
}

TEST_F(AboutDlgTest, LinkColoursAndUnderlineFollowThePointer) {
    CHyperLink& link = m_box.m_link;
    QColor background = ButtonFace();

    LinkLook rest = Look(link);
    EXPECT_EQ(Nearest(rest.text, {kBlue, kRed, kPurple}), kBlue);
    EXPECT_EQ(rest.underlineRow, -1) << "no underline at rest";
    QImage image = Widget(link)->grab().toImage();
    // Two opposite corners must show the dialog's face, so the link paints no box of its own
    // behind the text.
    EXPECT_EQ(QColor(image.pixel(0, 0)), background);
    EXPECT_EQ(QColor(image.pixel(image.width() - 1, image.height() - 1)), background);
    EXPECT_LT(rest.size.width(), 200) << "sized to its text, not to the template's width";

    Mouse(link, QEvent::MouseMove, QPoint(3, 3), Qt::NoButton, Qt::NoButton);
    LinkLook hover = Look(link);
    EXPECT_EQ(Nearest(hover.text, {kBlue, kRed, kPurple}), kRed);
    ASSERT_NE(hover.underlineRow, -1) << "underlined under the pointer";
    EXPECT_EQ(hover.underline, ColorOf(kRed));
    // Neither the hover underline nor the press may change the size or move the line, or the link
    // would jump under the pointer.
    EXPECT_EQ(hover.size, rest.size);
    EXPECT_EQ(Widget(link)->cursor().shape(), Qt::PointingHandCursor);

    Mouse(link, QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
    LinkLook pressed = Look(link);
    EXPECT_EQ(Nearest(pressed.text, {kBlue, kRed, kPurple}), kPurple);
    EXPECT_EQ(pressed.underline, ColorOf(kPurple));
    EXPECT_EQ(pressed.underlineRow, hover.underlineRow);

    // Released outside: no click, and the link is at rest again.
    Mouse(link, QEvent::MouseButtonRelease, QPoint(-20, -20), Qt::LeftButton, Qt::NoButton);
    LinkLook after = Look(link);
    EXPECT_EQ(Nearest(after.text, {kBlue, kRed, kPurple}), kBlue);
    EXPECT_EQ(after.underlineRow, -1);

    // The pointer comes back and leaves: at rest after the leave notice.
    Mouse(link, QEvent::MouseMove, QPoint(3, 3), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Look(link).underline, ColorOf(kRed));
    // The cursor is put in the box's lower left corner before the leave event, since a handler
    // that asks for the cursor position would otherwise still find it on the link.
    QCursor::setPos(Widget(m_box)->mapToGlobal(QPoint(2, Widget(m_box)->height() - 2)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Widget(link), &leave);
    EXPECT_EQ(Look(link).underlineRow, -1);
}

TEST_F(AboutDlgTest, AClickOpensTheTargetAndNotifiesTheBoxAPressDraggedOutsideDoesNot) {
    CHyperLink& link = m_box.m_link;
    // Sizes the link to its text first, so the points used below are tested against its final
    // area.
    Look(link);
    Mouse(link, QEvent::MouseMove, QPoint(4, 4), Qt::NoButton, Qt::NoButton);
    Mouse(link, QEvent::MouseButtonPress, QPoint(4, 4), Qt::LeftButton, Qt::LeftButton);
    Mouse(link, QEvent::MouseMove, QPoint(-30, 4), Qt::LeftButton, Qt::LeftButton);
    Mouse(link, QEvent::MouseButtonRelease, QPoint(-30, 4), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(m_opened.empty()) << "a press dragged outside opens nothing";
    EXPECT_TRUE(m_commands.empty()) << "and tells nobody";
    // The earlier release outside must have ended the press. If the link still held it, this
    // release inside would complete a click.
    Mouse(link, QEvent::MouseMove, QPoint(4, 4), Qt::NoButton, Qt::NoButton);
    Mouse(link, QEvent::MouseButtonRelease, QPoint(4, 4), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(m_opened.empty()) << "a release without a press on the link is no click";

    Mouse(link, QEvent::MouseMove, QPoint(4, 4), Qt::NoButton, Qt::NoButton);
    Mouse(link, QEvent::MouseButtonPress, QPoint(4, 4), Qt::LeftButton, Qt::LeftButton);
    // Released one pixel away from the press: a click needs both on the link, not on the same
    // point.
    Mouse(link, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(m_opened.size(), 1u);
    // The URL is one argument of its own after the program name, with no shell quoting around it.
    EXPECT_EQ(m_opened[0], (std::vector<std::string>{"xdg-open", link.GetURL()}));
    ASSERT_EQ(m_commands.size(), 1u);
    // The low word carries the control's id and the high word the notification code 0, which is
    // the value of BN_CLICKED and STN_CLICKED.
    EXPECT_EQ(m_commands[0].first, static_cast<WPARAM>(MAKEWPARAM(IDC_LINK, 0)));
    EXPECT_EQ(m_commands[0].second, reinterpret_cast<LPARAM>(link.m_hWnd));
    EXPECT_TRUE(m_box.IsWindowVisible()) << "the notification does not end the box";

    // Without a target a click opens nothing, and the box is still told.
    link.SetURL(nullptr);
    Mouse(link, QEvent::MouseButtonPress, QPoint(4, 4), Qt::LeftButton, Qt::LeftButton);
    Mouse(link, QEvent::MouseButtonRelease, QPoint(4, 4), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_commands.size(), 2u);
}

// Runs the event loop until done() holds or timeoutMs pass.
void WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    // A timeout is not reported, so callers test the condition again afterwards. The condition is
    // checked before the first pass, so one that already holds costs no wait.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST_F(AboutDlgTest, TheTooltipComesAfterItsDelayStaysForItsTimeAndGoesOnAClick) {
    CHyperLink& link = m_box.m_link;
    auto tipShown = [&] { return link.IsToolTipVisible() != FALSE; };
    Look(link);
    // Timers may fire late on a busy machine, never early: the bounds below are the lower ones.
    QElapsedTimer sinceMove;
    // Started before the move, so the measured time covers the whole delay. Started after it, the
    // clock could read less than the delay.
    sinceMove.start();
    Mouse(link, QEvent::MouseMove, QPoint(4, 4), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(tipShown());
    WaitUntil(tipShown, 10000);
    ASSERT_TRUE(tipShown());
    EXPECT_GE(sinceMove.elapsed(), 1200 - 20);
    EXPECT_EQ(QApplication::widgetAt(QCursor::pos()), Widget(link))
        << "the tip does not cover the pointer";
    WaitUntil([&] { return !tipShown(); }, 10000);
    EXPECT_FALSE(tipShown());
    // Measured from the same move, so the delay and the showing time add up: at least 2780 ms.
    EXPECT_GE(sinceMove.elapsed(), 1200 + 1600 - 20) << "shown for the auto-pop time";

    // The pointer leaves and comes back: the tip shows again, and a press takes it away.
    QCursor::setPos(Widget(m_box)->mapToGlobal(QPoint(2, Widget(m_box)->height() - 2)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Widget(link), &leave);
    Mouse(link, QEvent::MouseMove, QPoint(4, 4), Qt::NoButton, Qt::NoButton);
    WaitUntil(tipShown, 10000);
    ASSERT_TRUE(tipShown());
    Mouse(link, QEvent::MouseButtonPress, QPoint(4, 4), Qt::LeftButton, Qt::LeftButton);
    // Checked without running the event loop: the press itself must hide the tip.
    EXPECT_FALSE(tipShown());
    Mouse(link, QEvent::MouseButtonRelease, QPoint(4, 4), Qt::LeftButton, Qt::NoButton);
}

TEST_F(AboutDlgTest, EndsWithOkEscapeOrTheCloseButton) {
    struct Case {
        std::function<void(CDialog*)> act;
        INT_PTR result;
        const char* why;
    } cases[] = {
        {[](CDialog* box) { box->GetDlgItem(IDOK)->SendMessage(BM_CLICK); }, IDOK, "OK"},
        {[](CDialog* box) { AfxPressKey(box, Qt::Key_Escape); }, IDCANCEL, "Escape"},
        {[](CDialog* box) { Widget(*box)->close(); }, IDCANCEL, "the close button"},
    };
    // Uses a new box per way of ending, because DoModal creates and destroys the window itself.
    // The fixture's own box stays open beside it.
    for (const Case& c : cases) {
        CAboutDlg box;
        bool linkReady = false;
        AfxSetModalDialogHook([&](CDialog* shown) {
            // Read inside the hook, while the box is up, because by the time DoModal returns its
            // window is gone.
            linkReady = box.m_link.GetURL() != nullptr;
            c.act(shown);
        });
        EXPECT_EQ(box.DoModal(), c.result) << c.why;
        EXPECT_TRUE(linkReady) << "each showing sets the link up: " << c.why;
        EXPECT_EQ(box.GetSafeHwnd(), nullptr) << c.why;
    }
}

} // namespace
