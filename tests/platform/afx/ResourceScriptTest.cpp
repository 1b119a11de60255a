// The resource script reader, on the real resources and on small scripts.
#include "AfxGuiThread.h"
#include "AfxResources.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Checks the resource reader from two sides: the program's own script, reached through
// AfxGetResources(), and short scripts written inline and given to a local CResourceScript. The
// tests on the real script pin sizes, ids and styles, so editing a resource means editing the
// expected values here too. The tests on small scripts show that reading has two stages. Parse
// turns text into templates and rejects bad statements, while CheckReferences, called after a
// successful Parse, looks for menus and bitmaps that dialogs name but the script does not define.
TEST(ResourceScript, MainDialogTemplateAsBuiltIn) {
    const AFX_DLGTEMPLATE* t = AfxGetResources().FindDialog(102);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->cx, 453);
    EXPECT_EQ(t->cy, 242);
    EXPECT_EQ(t->strCaption, "Folinex");
    EXPECT_EQ(t->nMenuID, 129u);
    EXPECT_EQ(t->strFontFace, "Tahoma");
    EXPECT_EQ(t->nFontPoints, 8);
    EXPECT_EQ(t->dwExStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
    EXPECT_FALSE(t->dwStyle & WS_MAXIMIZEBOX & ~WS_TABSTOP);
    // Stops the test on a different count, because items[18] and items[20] are read by index
    // further down.
    ASSERT_EQ(t->items.size(), 23u);
    // Template order is tab order: ids as listed.
    std::vector<int> ids;
    for (const AFX_DLGITEM& item : t->items)
        ids.push_back(item.nID);
    // Comparing whole vectors pins the order as well as the ids. The id -1 occurs several times,
    // so it cannot single out a control; such a control has to be reached by its index.
    EXPECT_EQ(ids,
              (std::vector<int>{-1, 1001, 1000, 1002, 1003, -1,   -1, 1004, -1,   1019, 1020, 1011,
                                -1, 1006, -1,   1005, 1,    1009, -1, 1021, 1024, 1027, 1028}));
    // Indexes count from zero, so item 20 is the ninth id in the second row of the list above,
    // 1024.
    const AFX_DLGITEM& width = t->items[20];
    EXPECT_EQ(width.nID, 1024);
    EXPECT_EQ(width.x, 144);
    EXPECT_EQ(width.cy, 14);
    EXPECT_FALSE(width.dwStyle & WS_VISIBLE) << "hidden";
    EXPECT_TRUE(width.dwStyle & WS_DISABLED) << "disabled";
    EXPECT_TRUE(width.dwStyle & ES_RIGHT);
    // The text holds the bitmap's number as digits, not a caption. 133 is the bitmap whose size
    // the next test checks.
    EXPECT_EQ(t->items[18].strText, "133") << "the banner names its bitmap";
}

TEST(ResourceScript, MenuAndImages) {
    // 129 is the menu number that dialog 102 carries in nMenuID, so this is the main dialog's own
    // menu.
    const AFX_MENUTEMPLATE* menu = AfxGetResources().FindMenu(129);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 2u);
    EXPECT_EQ(menu->items[0].strText, "&File");
    ASSERT_EQ(menu->items[0].popup.size(), 5u);
    EXPECT_EQ(menu->items[0].popup[4].nID, 32771u);
    EXPECT_TRUE(menu->items[0].popup[3].bSeparator);
    EXPECT_EQ(menu->items[1].popup[0].nID, 32772u);

    // Has to come before the images are loaded, since Qt's pixmaps need an application object to
    // exist first.
    AfxEnsureGuiApplication();
    EXPECT_EQ(AfxLoadBitmap(133).size(), QSize(92, 340));
    EXPECT_EQ(AfxLoadBitmap(135).size(), QSize(119, 144));
    EXPECT_NE(AfxLoadIcon(128), nullptr);
    // Compares the handles themselves, so a second load must hand back the first handle and not an
    // equal copy.
    EXPECT_EQ(AfxLoadIcon(128), AfxLoadIcon(128)) << "one handle per icon";
    EXPECT_EQ(AfxLoadIcon(4711), nullptr);
}

TEST(ResourceScript, MistakesAreReportedWithTheLine) {
    struct Case {
        // The script is the input; why is only printed when a check fails and is not compared with
        // the parser's message.
        const char* script;
        const char* why;
    } cases[] = {
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  CONTROL \"x\", 1, \"Statik\", SS_LEFT, 0, 0, 1, "
         "1\nEND\n",
         "unknown control kind"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  CONTROL \"x\", 1, \"Static\", SS_LEFT, 0, 0, 1O, "
         "1\nEND\n",
         "bad number"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  CONTROL \"x\", IDC_NONE, \"Static\", SS_LEFT, 0, 0, 1, "
         "1\n"
         "END\n",
         "an id that no #define names"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  CONTROL \"x\", , \"Static\", SS_LEFT, 0, 0, 1, "
         "1\nEND\n",
         "no id"},
        {"#include \"no-such-file.h\"\n", "an include that cannot be read"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  CONTROL \"x\", 1, \"Static\", NO_SUCH_STYLE, 0, 0, 1, "
         "1\nEND\n",
         "unknown style name"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LTEXT \"x\", 1, 0, 0, 1, 1\nEND\n",
         "only CONTROL statements"},
        {"2 MENU\nBEGIN\n  POPUP \"&File\nEND\n", "unterminated string"},
    };
    for (const Case& c : cases) {
        // A new reader for each script, so that nothing left by one failed parse can affect the
        // next.
        CResourceScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.script, &error)) << c.why;
        // Only the word "line " is looked for, so the wording of a message may change as long as
        // it still gives a line.
        EXPECT_NE(error.find("line "), std::string::npos) << c.why;
    }
    CResourceScript script;
    std::string error;
    // The counterpart that must succeed: IDD_X stands for 7 as the dialog's number, and a doubled
    // quote inside a string means one quote. The script text "Say ""hi""" therefore becomes Say
    // "hi".
    EXPECT_TRUE(script.Parse("#define IDD_X 7\nIDD_X DIALOGEX 0, 0, 10, 10\nCAPTION \"Say "
                             "\"\"hi\"\"\"\nBEGIN\nEND\n",
                             &error))
        << error;
    ASSERT_NE(script.FindDialog(7), nullptr);
    EXPECT_EQ(script.FindDialog(7)->strCaption, "Say \"hi\"");
}

TEST(ResourceScript, MenusAndBitmapsThatDialogsNameMustExist) {
    struct Case {
        const char* script;
        // What CheckReferences must return; Parse has to succeed for complete and incomplete
        // scripts alike.
        bool complete;
        const char* why;
    } cases[] = {
        {"5 MENU\nBEGIN\nEND\n1 DIALOGEX 0, 0, 10, 10\nMENU 5\nBEGIN\nEND\n", true, "menu defined"},
        {"1 DIALOGEX 0, 0, 10, 10\nMENU 5\nBEGIN\nEND\n", false, "menu missing"},
        {"7 BITMAP \"a.png\"\n1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  CONTROL 7, -1, \"Static\", "
         "SS_BITMAP, 0, 0, 1, 1\nEND\n",
         true, "bitmap defined"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  CONTROL 7, -1, \"Static\", SS_BITMAP, 0, 0, 1, "
         "1\nEND\n",
         false, "bitmap missing"},
    };
    for (const Case& c : cases) {
        CResourceScript script;
        std::string error;
        // A missing menu or bitmap is no parse error. The loop stops here if Parse fails, as
        // CheckReferences would then have no complete script to judge.
        ASSERT_TRUE(script.Parse(c.script, &error)) << c.why << ": " << error;
        EXPECT_EQ(script.CheckReferences(&error), c.complete) << c.why;
    }
    std::string error;
    // Holds the real resources to the same rule, so a dialog there that names a missing menu or
    // bitmap makes this test fail.
    EXPECT_TRUE(AfxGetResources().CheckReferences(&error)) << error;
}

} // namespace
