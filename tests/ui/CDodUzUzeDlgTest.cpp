// The main dialog on Qt's offscreen platform: settings restored and written back, idle and
// running states, the size check boxes, the output folder picker, F1 and the About box, Exit.
#include "AfxSeams.h"
#include "CDodUzUzeDlg.h"
#include "DialogTestSupport.h"
#include "SettingsStore.h"
#include "TempDir.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QWidget>

#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

namespace {

CString Text(CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return text;
}

// Types into an edit as a user would.
void Type(CWnd& wnd, const QString& text) {
    // The key code is 0 because a Qt edit inserts the text the event carries. Each character is an
    // event of its own, so the dialog sees one change per keystroke. Text goes in at the edit's
    // cursor, which is why callers empty the field first.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Widget(wnd), &press);
    }
}

// Points the settings file, the home folder and the configuration folder into a temporary
// directory, so a test neither reads nor changes the user's own. Tests then create their dialogs
// themselves, after writing whatever settings they need.
class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxEnsureGuiApplication();
        // Must be set before a dialog is created, since creation both reads and writes the
        // settings.
        g_strSettingsPath = (m_dir / "settings.ini").c_str();
        // The documents folder of a fresh account: its home, as no user-dirs file exists.
        m_home = m_dir / "home";
        QDir().mkpath(QString::fromStdString(m_home));
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    }
    void TearDown() override {
        // The hooks capture locals of the test by reference, and these are already gone when this
        // runs.
        AfxSetFolderPickerHook(nullptr);
        AfxSetModalDialogHook(nullptr);
        // Tests point this at a dialog on their own stack, so it must not outlive the test.
        g_testApp.m_pMainWnd = nullptr;
    }

    // The settings file as key=value pairs, "" when the key is missing.
    std::map<std::string, std::string> Stored() {
        // Reads the file anew on each call, so checks see what has reached the disk. A line is
        // split at its first '=', which lets a value contain more of them, and a line without one,
        // such as the section header, is skipped. If a key is repeated, the last one wins.
        // Indexing the result with a missing key gives "", so tests that need to tell missing from
        // empty use count().
        std::map<std::string, std::string> keys;
        std::string text = ReadFile(m_dir / "settings.ini");
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            // The last line may lack a newline. Then end is npos, which as a length takes the rest
            // of the text.
            std::string line = text.substr(pos, end == std::string::npos ? end : end - pos);
            size_t eq = line.find('=');
            if (eq != std::string::npos)
                keys[line.substr(0, eq)] = line.substr(eq + 1);
            // For "A=1\nB=2" the first newline is at 3, so pos becomes 4. The second search finds
            // none, and pos is set to 7, the size, which ends the loop.
            pos = end == std::string::npos ? text.size() : end + 1;
        }
        return keys;
    }
    void Store(const std::string& lines) {
        // A failed ASSERT leaves this helper but not the calling test, which then goes on with the
        // old file.
        ASSERT_TRUE(WriteFile(m_dir / "settings.ini", "[Settings]\n" + lines));
    }

    TempDir m_dir;
    std::string m_home;
};

TEST_F(MainDialogTest, FirstRunShowsTheDefaultsAndStoresThem) {
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    CString format;
    dlg.m_comboFormat.GetLBText(dlg.m_comboFormat.GetCurSel(), format);
    EXPECT_EQ(format, "BMP 24 Bit");
    EXPECT_EQ(dlg.m_comboFormat.GetCount(), 11);
    EXPECT_EQ(Text(dlg.m_editWidth), "600");
    EXPECT_EQ(Text(dlg.m_editHeight), "400");
    EXPECT_EQ(dlg.m_chkCreateSubFolder.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(Text(dlg.m_editOutput), m_home.c_str()) << "the documents folder, no separator";

    // Taken right after creation, with no user action in between, so the dialog must write its
    // defaults while it starts.
    auto stored = Stored();
    EXPECT_EQ(stored["Width"], "600");
    EXPECT_EQ(stored["Height"], "400");
    EXPECT_EQ(stored["CreateSubFolder"], "false");
    EXPECT_EQ(stored["LastOutput"], m_home);
    EXPECT_EQ(stored.count("Format"), 0u) << "the format is written only when it changes";

    // The fixed layout: columns, hidden and disabled controls as the template says.
    EXPECT_EQ(dlg.m_listFiles.GetColumnWidth(0), 330);
    EXPECT_EQ(dlg.m_listFiles.GetColumnWidth(1), 160);
    // Both columns fit the list beside a vertical scroll bar.
    auto* list = reinterpret_cast<QAbstractScrollArea*>(dlg.m_listFiles.m_hWnd);
    // The columns take 490 pixels. With the scroll bar they must fit inside the frame, or a
    // horizontal bar would be needed.
    EXPECT_LE(330 + 160 + list->verticalScrollBar()->sizeHint().width(),
              list->width() - 2 * list->frameWidth());
    // These controls are hidden but still exist and work: the tests below read, set and click
    // them.
    for (int id : {IDC_COMBO_FORMAT, IDC_CHK_CREATE_SUBFOLDER, IDC_CHK_WIDTH, IDC_EDIT_WIDTH,
                   IDC_CHK_HEIGHT, IDC_EDIT_HEIGHT})
        EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowVisible()) << id;
    for (int id : {IDC_LIST_FILES, IDC_EDIT_OUTPUT, IDOK, IDC_BTN_ABORT, IDC_PROGRESS_TOTAL})
        EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowVisible()) << id;
    EXPECT_FALSE(dlg.m_btnAbort.IsWindowEnabled());
    EXPECT_FALSE(dlg.m_editWidth.IsWindowEnabled());
    EXPECT_EQ(dlg.m_chkWidth.GetCheck(), BST_UNCHECKED);
    EXPECT_NE(dlg.GetIcon(TRUE), nullptr);
}

TEST_F(MainDialogTest, StoredValuesAreRestored) {
    struct Case {
        std::string lines;
        const char* format;
        bool subFolder;
        const char* width;
        const char* why;
    } cases[] = {
        {"Format=JPEG\nCreateSubFolder=true\nWidth=800\n", "JPEG", true, "800", "as stored"},
        {"Format=png 8 bit (GRAY)\n", "PNG 8 Bit (Gray)", false, "600",
         "format letter case ignored"},
        {"Format=PNG 8\n", "BMP 24 Bit", false, "600", "a beginning of an entry selects the first"},
        {"Format=\nWidth=\n", "BMP 24 Bit", false, "600", "empty values give the defaults"},
        {"CreateSubFolder=TRUE\n", "BMP 24 Bit", false, "600", "\"true\" only in lower case"},
        {"CreateSubFolder=True\n", "BMP 24 Bit", false, "600", "\"true\" only in lower case"},
        {"Width=1234567\n", "BMP 24 Bit", false, "1234567", "the limit is for typing only"},
    };
    for (const Case& c : cases) {
        // Replaces the previous round's file, including what that dialog wrote back, so no key
        // leaks from one case into the next.
        Store(c.lines);
        CDodUzUzeDlg dlg;
        ASSERT_TRUE(dlg.Create());
        CString format;
        dlg.m_comboFormat.GetLBText(dlg.m_comboFormat.GetCurSel(), format);
        EXPECT_EQ(format, c.format) << c.why;
        EXPECT_EQ(dlg.m_chkCreateSubFolder.GetCheck() == BST_CHECKED, c.subFolder) << c.why;
        EXPECT_EQ(Text(dlg.m_editWidth), c.width) << c.why;
        // Creation also writes the width it shows: after a row with an empty or missing Width the
        // file holds 600.
        EXPECT_EQ(Stored()["Width"], c.width) << c.why;
    }
    Store("LastOutput=/srv/out/\n");
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // A stored trailing separator is shown as it is, while the default folder is shown without
    // one.
    EXPECT_EQ(Text(dlg.m_editOutput), "/srv/out/");
}

TEST_F(MainDialogTest, EveryChangeIsWrittenBack) {
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());

    // The user picks the next format with the keyboard.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Goes through a real key event because in MFC a selection set by code sends no change
    // notification. One step down from the default also fixes the order of the first two entries.
    QApplication::sendEvent(Widget(dlg.m_comboFormat), &down);
    EXPECT_EQ(Stored()["Format"], "BMP 8 Bit");

    // Emptied first so that the seven keystrokes build the path from nothing. The last write then
    // holds the full text.
    dlg.m_editOutput.SetWindowText("");
    Type(dlg.m_editOutput, "/data/x");
    EXPECT_EQ(Stored()["LastOutput"], "/data/x") << "each keystroke is written";

    // The width edit is still disabled here, as its check box is off. Writing back follows the
    // change of the text, whether it was typed or set by code.
    dlg.m_editWidth.SetWindowText("12");
    EXPECT_EQ(Stored()["Width"], "12");
    dlg.m_editHeight.SetWindowText("34");
    EXPECT_EQ(Stored()["Height"], "34");

    // Clicked twice to see both values written, since "false" is already in the file from the
    // start.
    dlg.m_chkCreateSubFolder.Click();
    EXPECT_EQ(Stored()["CreateSubFolder"], "true");
    dlg.m_chkCreateSubFolder.Click();
    EXPECT_EQ(Stored()["CreateSubFolder"], "false");
}

TEST_F(MainDialogTest, TypingIntoTheSizeFieldsStopsAtFiveCharacters) {
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // The edit is disabled until its check box is on, and a disabled edit would ignore the keys.
    dlg.m_chkWidth.Click();
    dlg.m_editWidth.SetWindowText("");
    Type(dlg.m_editWidth, "1234567");
    EXPECT_EQ(Text(dlg.m_editWidth), "12345");
    EXPECT_EQ(Stored()["Width"], "12345");
}

// Filled by position, both in StatesOf and in the expected values of the test, so a change in the
// order of the fields must be made in those places too.
struct ControlStates {
    bool abort, exportBtn, removeAll, addFiles, addFolder, subFolder, browse, format, output, list;
    UINT exitItem;
};

ControlStates StatesOf(CDodUzUzeDlg& dlg) {
    // The comparisons with 0 turn BOOL into bool, which braces require because they reject a
    // narrowing from int.
    return {dlg.m_btnAbort.IsWindowEnabled() != 0,
            dlg.m_btnExport.IsWindowEnabled() != 0,
            dlg.m_btnRemoveAll.IsWindowEnabled() != 0,
            dlg.m_btnAddFiles.IsWindowEnabled() != 0,
            dlg.m_btnAddFolder.IsWindowEnabled() != 0,
            dlg.m_chkCreateSubFolder.IsWindowEnabled() != 0,
            dlg.m_btnBrowseOutput.IsWindowEnabled() != 0,
            dlg.m_comboFormat.IsWindowEnabled() != 0,
            dlg.m_editOutput.IsWindowEnabled() != 0,
            dlg.m_listFiles.IsWindowEnabled() != 0,
            dlg.GetMenu()->GetMenuState(ID_FILE_EXIT)};
}

// Compares field by field, so a failure names the control that differs along with the state.
void ExpectStates(const ControlStates& got, const ControlStates& want, const char* state) {
    EXPECT_EQ(got.abort, want.abort) << state;
    EXPECT_EQ(got.exportBtn, want.exportBtn) << state;
    EXPECT_EQ(got.removeAll, want.removeAll) << state;
    EXPECT_EQ(got.addFiles, want.addFiles) << state;
    EXPECT_EQ(got.addFolder, want.addFolder) << state;
    EXPECT_EQ(got.subFolder, want.subFolder) << state;
    EXPECT_EQ(got.browse, want.browse) << state;
    EXPECT_EQ(got.format, want.format) << state;
    EXPECT_EQ(got.output, want.output) << state;
    EXPECT_EQ(got.list, want.list) << state;
    EXPECT_EQ(got.exitItem, want.exitItem) << state;
}

TEST_F(MainDialogTest, EnableControlsSwitchesBetweenIdleAndRunning) {
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // Abort is the one control off when idle. When running, Abort and the file list are the two
    // left on, and Exit is greyed.
    const ControlStates idle{false, true, true, true, true,      true,
                             true,  true, true, true, MF_ENABLED};
    const ControlStates running{true,  false, false, false, false,    false,
                                false, false, false, true,  MF_GRAYED};
    ExpectStates(StatesOf(dlg), idle, "after start-up");
    dlg.m_chkWidth.Click(); // the size controls are outside the switch

    dlg.EnableControls(FALSE);
    ExpectStates(StatesOf(dlg), running, "running");
    EXPECT_TRUE(dlg.m_editWidth.IsWindowEnabled()) << "untouched by the switch";
    EXPECT_FALSE(dlg.m_chkHeight.IsWindowEnabled()) << "untouched by the switch";
    // Exit is the menu item that the switch greys; these four stay enabled while running.
    for (UINT id : {ID_FILE_ADD_FILES, ID_FILE_ADD_FOLDER, ID_FILE_REMOVE_ALL, ID_HELP_ABOUT})
        EXPECT_EQ(dlg.GetMenu()->GetMenuState(id), static_cast<UINT>(MF_ENABLED)) << id;

    // No batch runs here, so the flag is raised by hand to make the clearing visible. Abort can be
    // clicked because the running state has just enabled it.
    g_bKeepConverting = TRUE;
    dlg.m_btnAbort.Click();
    EXPECT_EQ(g_bKeepConverting.load(), FALSE) << "Abort clears the continue flag";
    EXPECT_FALSE(dlg.m_btnAbort.IsWindowEnabled()) << "and stays disabled until the batch ends";

    dlg.EnableControls(TRUE);
    // Abort was already disabled by its own click, so this also shows that going idle does not
    // turn it back on.
    ExpectStates(StatesOf(dlg), idle, "idle again");
}

TEST_F(MainDialogTest, WidthAndHeightCheckBoxesExcludeEachOther) {
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    struct Step {
        CButton* click;
        bool widthEdit, heightCheck, heightEdit, widthCheck;
        const char* why;
    } steps[] = {
        {&dlg.m_chkWidth, true, false, false, true, "width on: its edit on, height box off"},
        {&dlg.m_chkWidth, false, true, false, true, "width off: both restored"},
        {&dlg.m_chkHeight, false, true, true, false, "height on: its edit on, width box off"},
        {&dlg.m_chkHeight, false, true, false, true, "height off: both restored"},
    };
    // The steps run in order on one dialog, each starting from the state the last one left.
    // Clicking width on gives edit on and height box off; clicking it again returns to the
    // starting state, from which the height steps do the same the other way round.
    for (const Step& s : steps) {
        s.click->Click();
        EXPECT_EQ(dlg.m_editWidth.IsWindowEnabled() != 0, s.widthEdit) << s.why;
        EXPECT_EQ(dlg.m_chkHeight.IsWindowEnabled() != 0, s.heightCheck) << s.why;
        EXPECT_EQ(dlg.m_editHeight.IsWindowEnabled() != 0, s.heightEdit) << s.why;
        EXPECT_EQ(dlg.m_chkWidth.IsWindowEnabled() != 0, s.widthCheck) << s.why;
    }
    EXPECT_EQ(Stored().count("Width"), 1u);
}

TEST_F(MainDialogTest, BrowseOutputOpensOnTheTypedFolderCancelledAndChosen) {
    // The folders must exist before the picker opens, because a missing one is expected to give an
    // empty start path.
    QDir().mkpath(QString::fromStdString(m_home + "/Pictures"));
    QDir().mkpath(QString::fromStdString(m_dir / "out"));
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    std::string title, start;
    HWND owner = nullptr;
    CString answer;
    // Records what the picker was given and returns the answer current at that moment. While
    // answer is empty this counts as a cancel; setting it later turns the same hook into a choice.
    AfxSetFolderPickerHook([&](HWND hOwner, LPCSTR t, LPCSTR s) {
        owner = hOwner;
        title = t;
        start = s;
        return answer;
    });

    // The typed text, read as Export reads it; a folder that is not there opens the default.
    const struct {
        std::string typed, start;
        const char* why;
    } starts[] = {
        {m_dir / "out", m_dir / "out", "an existing absolute folder"},
        {"~", m_home, "the home folder"},
        {"~/Pictures", m_home + "/Pictures", "below the home folder"},
        {"Pictures", m_home + "/Pictures", "a relative text lies in the home folder"},
        {m_dir / "missing", "", "a folder that does not exist"},
        {"~/missing", "", "nor below home"},
        {m_dir / "settings.ini", "", "a file is no folder"},
        {"", "", "nothing typed"},
    };
    for (const auto& row : starts) {
        // Setting the text already stores it as the last output, so the checks after the cancel
        // compare with the typed text and not with the path it stands for: "~" stays "~" although
        // the picker starts in the home folder.
        dlg.m_editOutput.SetWindowText(row.typed.c_str());
        dlg.m_btnBrowseOutput.Click();
        EXPECT_EQ(start, row.start) << row.why;
        EXPECT_EQ(title, "Select output folder");
        EXPECT_EQ(owner, dlg.GetSafeHwnd());
        EXPECT_EQ(Text(dlg.m_editOutput), row.typed.c_str()) << "cancel changes nothing";
        EXPECT_EQ(Stored()["LastOutput"], row.typed) << "cancel changes nothing";
    }

    // The picker's answer has no trailing separator, and the dialog adds one before showing and
    // storing it.
    answer = (m_dir / "out").c_str();
    dlg.m_btnBrowseOutput.Click();
    std::string chosen = m_dir / "out/";
    EXPECT_EQ(Text(dlg.m_editOutput), chosen.c_str()) << "shown with a trailing separator";
    EXPECT_EQ(Stored()["LastOutput"], chosen);

    answer = "/";
    // The root already ends in a separator, so adding another would give "//".
    EXPECT_EQ(BrowseForFolder(nullptr, "t", ""), "/") << "the root keeps its one separator";
}

TEST_F(MainDialogTest, HelpAndTheAboutBoxOpenOneBoxAtATime) {
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    g_testApp.m_pMainWnd = &dlg;
    int opened = 0;
    // Runs once for each modal box that opens. If F1 or the menu item opened a second box from
    // inside, the hook would run again and the count would pass 1. It must end the box, or the
    // call that opened it would not return.
    AfxSetModalDialogHook([&](CDialog* box) {
        ++opened;
        EXPECT_EQ(box, &dlg.m_dlgAbout);
        AfxPressKey(box, Qt::Key_F1); // help inside the About box: no second box
        AfxClickMenuItem(&dlg, ID_HELP_ABOUT);
        box->EndDialog(IDOK);
    });
    AfxPressKey(&dlg, Qt::Key_F1);
    EXPECT_EQ(opened, 1) << "F1 opens the About box once";
    // Also shows that the guard against a second box is lifted once the first has closed.
    EXPECT_TRUE(AfxClickMenuItem(&dlg, ID_HELP_ABOUT));
    EXPECT_EQ(opened, 2) << "Help > About opens it again after it closed";
}

TEST_F(MainDialogTest, EnterDoesNotEndTheDialogButExitAndEscapeDo) {
    // The value 0 is no key but stands for leaving through the Exit menu item.
    for (int key : {0, static_cast<int>(Qt::Key_Escape)}) {
        CDodUzUzeDlg dlg;
        g_testApp.m_pMainWnd = &dlg;
        bool stillRunningAfterEnter = false;
        AfxSetModalDialogHook([&](CDialog*) {
            // The order matters: Enter goes first, with the focus in an edit, and visibility is
            // noted before the dialog is ended on purpose. After DoModal returns there would be no
            // window left to ask.
            dlg.m_editOutput.SetFocus();
            AfxPressKey(&dlg, Qt::Key_Return);
            stillRunningAfterEnter = dlg.IsWindowVisible() != 0;
            if (key)
                AfxPressKey(&dlg, key);
            else
                EXPECT_TRUE(AfxClickMenuItem(&dlg, ID_FILE_EXIT));
        });
        // Exit and Escape both give IDCANCEL. A dialog ended by Enter would have returned earlier,
        // with the flag still false.
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << key;
        EXPECT_TRUE(stillRunningAfterEnter) << "Enter runs Export, which keeps the dialog";
    }
}

// Reaches the delegate's option for an index, as the view hands it to the style to paint.
struct OptionProbe : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};

TEST_F(MainDialogTest, StatusIsCutAtItsEndAndPathsInTheMiddle) {
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto* list = qobject_cast<QTreeWidget*>(Widget(*dlg.GetDlgItem(IDC_LIST_FILES)));
    ASSERT_NE(list, nullptr);
    dlg.m_listFiles.InsertItem(0, "/home/user/Documents/Reports/2026/annual-report.pdf");
    const char* status = "Done with problems: damaged, 3 images rescued";
    dlg.m_listFiles.SetItemText(0, 1, status);
    // Starts from ElideNone, which neither column expects, so a delegate that leaves the mode
    // alone fails both checks. The text is compared as well, to show that the option was filled
    // for the right cell.
    const auto modeOf = [&](int column) {
        QStyleOptionViewItem option;
        option.textElideMode = Qt::ElideNone;
        // The using declaration in OptionProbe names the base class's protected method, so its
        // address is a pointer to a QStyledItemDelegate member. It can be called on the list's own
        // delegate, which need not be an OptionProbe, and the call still reaches an override. The
        // cast needs a delegate derived from QStyledItemDelegate.
        auto* delegate = static_cast<QStyledItemDelegate*>(list->itemDelegate());
        (delegate->*(&OptionProbe::initStyleOption))(&option, list->model()->index(0, column));
        EXPECT_EQ(option.text.toStdString(), column == 0 ? list->topLevelItem(0)->text(0).toStdString()
                                                         : std::string(status));
        return option.textElideMode;
    };
    EXPECT_EQ(modeOf(0), Qt::ElideMiddle) << "a path keeps its file name";
    EXPECT_EQ(modeOf(1), Qt::ElideRight) << "a status is read from its start";
    // At the default width the status does not fit: its start shows, cut at the end.
    const QString shown = list->fontMetrics().elidedText(
        QString::fromUtf8(status), Qt::ElideRight, list->columnWidth(1));
    EXPECT_TRUE(shown.startsWith("Done with")) << shown.toStdString();
}

TEST_F(MainDialogTest, Screenshot) {
    Store("LastOutput=/home/user/Pictures/Exported\n");
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    for (const char* file :
         {"/home/user/Documents/Reports/2026/Quarterly/Finance department/annual-report.pdf",
          "/home/user/Documents/statement.pdf", "/home/user/Scans/receipts.pdf"})
        dlg.m_listFiles.InsertItem(0, file);
    // Inserting at 0 pushes earlier rows down, so row 0 is now receipts.pdf and row 2 the annual
    // report. The statuses are set after the loop because the row numbers are final then.
    dlg.m_listFiles.SetItemText(0, 1, "Done");
    dlg.m_listFiles.SetItemText(1, 1, "Done with problems: damaged, 3 images rescued");
    dlg.m_listFiles.SetItemText(2, 1, "Converting");
    // Two of three steps, to match the two finished rows and the one still converting.
    dlg.m_progressTotal.SetRange32(0, 3);
    dlg.m_progressTotal.SetPos(2);
    QPixmap shot = Widget(dlg)->grab();
    // A pixmap counts device pixels and a widget logical ones, so the sizes agree at a pixel ratio
    // of 1.
    EXPECT_EQ(shot.size(), Widget(dlg)->size());
    // Saving an image does not create missing folders. The macro must be a string literal, as the
    // file name is joined to it at compile time.
    QDir().mkpath(FOLINEX_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(FOLINEX_SCREENSHOT_DIR "/main-dialog.png"));
}

} // namespace
