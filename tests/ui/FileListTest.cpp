// The file list of the main dialog on Qt's offscreen platform: Add Files, Add Folder, Remove All,
// Remove (the Delete key and the context menu) and drops from the file manager, driven through the
// real buttons, menu items and list.
#include "AfxSeams.h"
#include "CDodUzUzeDlg.h"
#include "DialogTestSupport.h"
#include "SettingsStore.h"
#include "TempDir.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::string>;

// Also checks, for each row, that the status column is empty, so a test may call this only while
// no status has been written. The check is non-fatal: the paths still come back, from top to
// bottom.
Rows RowsOf(CListCtrl& list) {
    Rows rows;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        rows.push_back(list.GetItemText(i, 0).str());
        EXPECT_EQ(list.GetItemText(i, 1), "") << "the status column starts empty";
    }
    return rows;
}

// mkpath creates missing parents and succeeds when the folder already exists, so one call for a
// nested path is enough. A failed ASSERT returns from this helper only; the calling test runs on
// with the failure recorded.
void MakeFolder(const std::string& path) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path))) << path;
}

// GoogleTest builds a new fixture for each test, so the temporary folder, the recorded dialog
// arguments and the call count start fresh. The hooks and the settings path live outside the
// fixture, which is why SetUp and TearDown must set and clear them.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first: Qt allows no widget before its application object exists, and every
        // test creates a dialog.
        AfxEnsureGuiApplication();
        g_strSettingsPath = (m_dir / "settings.ini").c_str();
        // The environment is redirected as well as the settings path, so code that looks up the
        // home or configuration folder lands in the temporary folder. The final 1 overwrites
        // values that are already set; the next test's SetUp overwrites these in turn.
        setenv("HOME", m_dir.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        // Any picker a test does not answer itself fails the test instead of waiting for a person.
        AfxSetFileDialogHook([](HWND, LPCSTR, bool, std::vector<CString>&) {
            ADD_FAILURE() << "unexpected file dialog";
            return IDCANCEL;
        });
        // An empty string is the picker's form of cancelling, so after the recorded failure the
        // command ends as if the user had backed out.
        AfxSetFolderPickerHook([](HWND, LPCSTR, LPCSTR) {
            ADD_FAILURE() << "unexpected folder picker";
            return CString();
        });
    }
    // The hooks set by AnswerFiles and AnswerFolder hold this fixture's address. Left installed,
    // they would write into a destroyed object when a later dialog opened a picker.
    void TearDown() override {
        AfxSetFileDialogHook(nullptr);
        AfxSetFolderPickerHook(nullptr);
    }

    // The base for the expected row of a relative path: "rel/a.pdf" must be listed as this folder
    // plus "/rel/a.pdf".
    const std::string m_cwd = QDir::currentPath().toStdString();

    // Answers the file dialog with chosen (IDOK), recording how it was asked.
    void AnswerFiles(std::vector<CString> chosen) {
        // The hook keeps its own copy of the paths and stays installed until it is replaced, so
        // every later Add Files in the same test gets the same answer again.
        AfxSetFileDialogHook(
            [this, chosen](HWND owner, LPCSTR filter, bool multi, std::vector<CString>& out) {
                m_fileDialogOwner = owner;
                m_filter = filter;
                m_multiSelect = multi;
                out = chosen;
                return IDOK;
            });
    }
    // Answers the folder picker with folder ("" cancels), recording how it was asked.
    void AnswerFolder(const std::string& folder) {
        AfxSetFolderPickerHook([this, folder](HWND, LPCSTR title, LPCSTR start) {
            m_pickerTitle = title;
            m_pickerStart = start;
            // Counted because a cancelled picker and a click that did nothing both leave the list
            // unchanged; only the count tells them apart.
            ++m_pickerCalls;
            return CString(folder);
        });
    }

    TempDir m_dir;
    HWND m_fileDialogOwner = nullptr;
    std::string m_filter, m_pickerTitle, m_pickerStart;
    bool m_multiSelect = false;
    int m_pickerCalls = 0;
};

TEST_F(FileListTest, AddFilesPutsNewRowsOnTopAndRefusesOnlyTheSamePath) {
    // Both lists of rows read from top to bottom, while chosen is in the order the dialog
    // delivers. Each accepted path goes in at the top: with X listed, A, B, C give A X, then B A
    // X, then C B A X.
    struct Case {
        Rows before;
        std::vector<CString> chosen;
        Rows after;
        const char* why;
    } cases[] = {
        {{"/d/X.pdf"},
         {"/d/A.pdf", "/d/B.pdf", "/d/C.pdf"},
         {"/d/C.pdf", "/d/B.pdf", "/d/A.pdf", "/d/X.pdf"},
         "new rows on top, in reverse of the delivered order"},
        {{"/d/report.pdf"},
         {"/d/Report.pdf", "/D/report.pdf", "/d/report.pdf"},
         {"/D/report.pdf", "/d/Report.pdf", "/d/report.pdf"},
         "names differing in letter case are other documents; the same path keeps its place"},
        {{}, {"/d/a.pdf", "/d/a.pdf"}, {"/d/a.pdf"}, "duplicates within one selection"},
        {{"/d/a.pdf"},
         {"/d/a.pd", "/d/a.pdf.pdf"},
         {"/d/a.pdf.pdf", "/d/a.pd", "/d/a.pdf"},
         "only the whole text counts: a beginning or an extension is another path"},
        {{"/d/a.pdf"},
         {"/d/./a.pdf", "/d/x/../a.pdf", "//d//a.pdf"},
         {"/d/a.pdf"},
         "the same path written with \".\", \"..\" or doubled separators is refused"},
        {{"/d/./b.pdf"},
         {"/d/b.pdf", "/e/./f/../c.pdf"},
         {"/e/c.pdf", "/d/./b.pdf"},
         "rows are compared in their clean form, and added in it"},
        {{}, {"rel/a.pdf"}, {m_cwd + "/rel/a.pdf"}, "a relative path is made absolute"},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so no rows carry over and before is the whole starting list.
        CDodUzUzeDlg dlg;
        ASSERT_TRUE(dlg.Create());
        // Inserted straight into the control, past the cleaning that Add Files does. That is how
        // "/d/./b.pdf" gets into the list as written; it must still block "/d/b.pdf" and keep its
        // own spelling.
        for (const std::string& row : c.before)
            dlg.m_listFiles.InsertItem(dlg.m_listFiles.GetItemCount(), row.c_str());
        AnswerFiles(c.chosen);
        dlg.m_btnAddFiles.SendMessage(BM_CLICK);
        EXPECT_EQ(RowsOf(dlg.m_listFiles), c.after) << c.why;
        // The MFC filter form: a description and its pattern separated by a bar, with two bars at
        // the end.
        EXPECT_EQ(m_filter, "PDF Files (*.pdf)|*.pdf||");
        EXPECT_TRUE(m_multiSelect);
        EXPECT_EQ(m_fileDialogOwner, dlg.GetSafeHwnd());
    }
}

TEST_F(FileListTest, LongPathsShowWholeInTheirTooltipAndElideInTheMiddle) {
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // The path is only text and is never created; the folder name alone has 300 characters.
    const std::string path = "/home/user/" + std::string(300, 'n') + "/Quarterly report.pdf";
    AnswerFiles({CString(path.c_str()), "/d/short.pdf"});
    dlg.m_btnAddFiles.SendMessage(BM_CLICK);
    ASSERT_EQ(dlg.m_listFiles.GetItemCount(), 2);
    // The long path was delivered first, so the short one pushed it down to row 1.
    EXPECT_EQ(dlg.m_listFiles.GetItemToolTip(1), path.c_str());
    EXPECT_EQ(dlg.m_listFiles.GetItemToolTip(0), "/d/short.pdf");
    // The list's window handle is used as the Qt widget itself. The cast is unchecked, so it holds
    // only while the control is built on a QTreeView.
    auto* list = reinterpret_cast<QTreeView*>(dlg.m_listFiles.m_hWnd);
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle) << "the file name stays visible";
}

TEST_F(FileListTest, MenuItemsRunTheCommandsAlsoDuringABatch) {
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // Puts the controls in the state they have during a batch, without running an export.
    dlg.EnableControls(FALSE);
    AnswerFiles({"/d/a.pdf"});
    dlg.m_btnAddFiles.SendMessage(BM_CLICK);
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 0) << "the disabled button does nothing";
    // The menu item does not go through the button, so it works although the button is disabled.
    EXPECT_TRUE(AfxClickMenuItem(&dlg, ID_FILE_ADD_FILES));
    EXPECT_EQ(RowsOf(dlg.m_listFiles), Rows{"/d/a.pdf"});

    MakeFolder(m_dir / "in");
    ASSERT_TRUE(WriteFile(m_dir / "in/b.pdf", "%PDF"));
    AnswerFolder(m_dir / "in/");
    EXPECT_TRUE(AfxClickMenuItem(&dlg, ID_FILE_ADD_FOLDER));
    // The folder was given with a trailing slash, yet the row has a single separator. The extra
    // parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(RowsOf(dlg.m_listFiles), (Rows{m_dir / "in/b.pdf", "/d/a.pdf"}));

    EXPECT_TRUE(AfxClickMenuItem(&dlg, ID_FILE_REMOVE_ALL));
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 0);
}

TEST_F(FileListTest, CancelledOrFailedPickersChangeNothing) {
    // Written before the dialog exists, so that the value is there whenever the dialog reads its
    // settings.
    ASSERT_TRUE(WriteFile(m_dir / "settings.ini", "[Settings]\nLastInput=/earlier/\n"));
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // A row that was there before: an empty list could not show that a cancelled picker leaves the
    // rows alone.
    dlg.m_listFiles.InsertItem(0, "/d/x.pdf");

    AfxSetFileDialogHook([](HWND, LPCSTR, bool, std::vector<CString>&) { return IDCANCEL; });
    dlg.m_btnAddFiles.SendMessage(BM_CLICK);
    EXPECT_EQ(RowsOf(dlg.m_listFiles), Rows{"/d/x.pdf"}) << "file dialog cancelled";

    AnswerFolder("");
    dlg.m_btnAddFolder.SendMessage(BM_CLICK);
    EXPECT_EQ(m_pickerCalls, 1);
    EXPECT_EQ(RowsOf(dlg.m_listFiles), Rows{"/d/x.pdf"}) << "folder picker cancelled";
    EXPECT_EQ(ReadSetting("LastInput"), "/earlier/") << "a cancelled picker keeps LastInput";

    // The selection buffer takes 1024 x 1025 + 1 bytes in the platform's list form: the folder
    // and each name with their terminators, and a final one. Two names of n bytes in "/d" need
    // 3 + 2 (n + 1) + 1 bytes: n = 524797 fills it exactly, one byte more makes the dialog fail.
    for (size_t n : {size_t(524797), size_t(524798)}) {
        // Starts each size from an empty list, so the count below comes from this selection alone.
        dlg.m_listFiles.DeleteAllItems();
        // Both names grow together, so the need rises by two bytes: 1049600 for the first size and
        // 1049602 for the second, on either side of the limit of 1049601.
        AnswerFiles({CString("/d/" + std::string(n, 'a')), CString("/d/" + std::string(n, 'b'))});
        dlg.m_btnAddFiles.SendMessage(BM_CLICK);
        // A selection that does not fit adds nothing at all, not even the first name.
        EXPECT_EQ(dlg.m_listFiles.GetItemCount(), n == 524797 ? 2 : 0) << n;
    }
}

TEST_F(FileListTest, AddFolderListsMatchingEntriesOfTheFolderOnly) {
    struct Case {
        Rows files;   // created as small files
        Rows folders; // created as folders
        // Write these in byte order, because the test reverses them and compares the rows exactly.
        // Capitals come before small letters, a space before a dot and a dot before digits: "a
        // b.pdf", "a.pdf", "a10.pdf", "a9.pdf".
        Rows listed;  // names expected in the list, in any order
        const char* why;
    } cases[] = {
        {{"a.pdf", "B.PDF", "c.Pdf", "notes.txt", "d.pdf.txt", "pdf", "e.pdfx"},
         {"inner"},
         {"B.PDF", "a.pdf", "c.Pdf"},
         "*.pdf in any letter case, nothing else"},
        {{"k.pdf", "b.pdf", "z.pdf", "a.pdf", "m.pdf", "K.pdf", "a b.pdf", "a10.pdf", "a9.pdf"},
         {},
         {"K.pdf", "a b.pdf", "a.pdf", "a10.pdf", "a9.pdf", "b.pdf", "k.pdf", "m.pdf", "z.pdf"},
         "sorted by name, whatever order the folder keeps"},
        {{}, {"x", "y.PDF", "z"}, {"y.PDF"}, "only sub folders: the one named like a PDF"},
        {{}, {"x", "y"}, {}, "only sub folders, none named like a PDF"},
        {{}, {}, {}, "an empty folder"},
    };
    int k = 0;
    for (const Case& c : cases) {
        // Each case has its own folder, in0, in1 and so on, so files of an earlier case cannot
        // turn up in a later one.
        std::string folder = m_dir / ("in" + std::to_string(k++));
        MakeFolder(folder);
        for (const std::string& name : c.files)
            ASSERT_TRUE(WriteFile(folder + "/" + name, "%PDF"));
        for (const std::string& name : c.folders)
            MakeFolder(folder + "/" + name);
        // Nothing below the folder is searched.
        MakeFolder(folder + "/deeper");
        // The name matches *.pdf, so only its place one level down keeps it out of the list.
        ASSERT_TRUE(WriteFile(folder + "/deeper/deep.pdf", "%PDF"));

        CDodUzUzeDlg dlg;
        ASSERT_TRUE(dlg.Create());
        AnswerFolder(folder + "/");
        dlg.m_btnAddFolder.SendMessage(BM_CLICK);
        // Delivered sorted by name (byte order), so each lands on top of the one before.
        Rows expected;
        // Each name is put in front of the ones before it, as the rows themselves are: B.PDF,
        // a.pdf, c.Pdf become c.Pdf, a.pdf, B.PDF.
        for (const std::string& name : c.listed)
            expected.insert(expected.begin(), folder + "/" + name);
        EXPECT_EQ(RowsOf(dlg.m_listFiles), expected) << c.why;
        EXPECT_EQ(m_pickerTitle, "Select input folder");
        EXPECT_EQ(ReadSetting("LastInput"), (folder + "/").c_str())
            << "stored with its separator, also when nothing matched";
    }
}

TEST_F(FileListTest, LastInputOpensThePickerAgainAfterARestart) {
    MakeFolder(m_dir / "scans");
    {
        // The inner scope destroys this dialog before the next one is created, which plays the
        // part of a restart.
        CDodUzUzeDlg dlg;
        ASSERT_TRUE(dlg.Create());
        AnswerFolder(m_dir / "scans/");
        dlg.m_btnAddFolder.SendMessage(BM_CLICK);
        EXPECT_EQ(m_pickerStart, "") << "no folder chosen before";
        EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 0);
    }
    // Looks in the file itself once the first dialog is gone, so a value merely held in memory
    // would not pass.
    EXPECT_NE(ReadFile(m_dir / "settings.ini").find("LastInput=" + (m_dir / "scans/")),
              std::string::npos);
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 0) << "the list is never stored";
    // Cancelling is enough here: only the folder in which the picker opens is of interest.
    AnswerFolder("");
    dlg.m_btnAddFolder.SendMessage(BM_CLICK);
    EXPECT_EQ(m_pickerStart, m_dir / "scans/");
}

TEST_F(FileListTest, RemoveAllEmptiesTheListAndIsHarmlessOnAnEmptyOne) {
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_btnRemoveAll.SendMessage(BM_CLICK);
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 0);
    AnswerFiles({"/d/a.pdf", "/d/b.pdf"});
    dlg.m_btnAddFiles.SendMessage(BM_CLICK);
    ASSERT_EQ(dlg.m_listFiles.GetItemCount(), 2);
    dlg.m_btnRemoveAll.SendMessage(BM_CLICK);
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 0);
    // The file dialog hook still answers with the same two paths. They would be refused if the
    // duplicate check remembered more than the rows now in the list.
    dlg.m_btnAddFiles.SendMessage(BM_CLICK);
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 2) << "removed paths can be added again";
}

// Chooses item nID of the list's context menu as a user would; false when the list has no such
// enabled item. (The menu that Qt pops up on a right click shows exactly these actions.)
bool ChooseListMenuItem(CDodUzUzeDlg& dlg, UINT nID) {
    QWidget* list = Widget(dlg.m_listFiles);
    EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    for (QAction* action : list->actions()) {
        // An action without this property yields 0, so it cannot match a command whose ID is not
        // zero. The enabled state is checked here because trigger() silently does nothing on a
        // disabled action.
        if (action->property("afxCommandId").toUInt() == nID && action->isEnabled()) {
            EXPECT_EQ(action->text(), "&Remove\tDel");
            action->trigger();
            return true;
        }
    }
    return false;
}

TEST_F(FileListTest, DeleteAndRemoveTakeOutTheSelectedRowsOnly) {
    const Rows all{"/d/d.pdf", "/d/c.pdf", "/d/b.pdf", "/d/a.pdf"};
    struct Case {
        // Row numbers as they stand before the removal. With 1 and 3 selected, taking out row 1
        // first moves the other chosen row to 2, so the command must allow for the shift to leave
        // d.pdf and b.pdf.
        std::vector<int> selected;
        bool bKey; // the Delete key, else the context menu's Remove
        Rows after;
        const char* why;
    } cases[] = {
        {{1, 3}, true, {"/d/d.pdf", "/d/b.pdf"}, "rows apart, by the key"},
        {{0, 1, 2}, false, {"/d/a.pdf"}, "rows together, by the menu"},
        {{3}, false, {"/d/d.pdf", "/d/c.pdf", "/d/b.pdf"}, "the last row"},
        {{0, 1, 2, 3}, true, {}, "every row"},
        {{}, true, all, "nothing selected: nothing removed, by the key"},
        {{}, false, all, "nothing selected: nothing removed, by the menu"},
    };
    for (const Case& c : cases) {
        CDodUzUzeDlg dlg;
        ASSERT_TRUE(dlg.Create());
        AnswerFiles({"/d/a.pdf", "/d/b.pdf", "/d/c.pdf", "/d/d.pdf"});
        dlg.m_btnAddFiles.SendMessage(BM_CLICK);
        ASSERT_EQ(RowsOf(dlg.m_listFiles), all);
        for (int row : c.selected)
            dlg.m_listFiles.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_EQ(dlg.m_listFiles.GetSelectedCount(), c.selected.size()) << c.why;
        if (c.bKey) {
            // The key goes to the control that has the focus, so without this line the list might
            // never see it.
            dlg.m_listFiles.SetFocus();
            AfxPressKey(&dlg, Qt::Key_Delete);
        } else {
            // Expected to succeed for the empty selection too: Remove stays enabled and then
            // removes nothing.
            EXPECT_TRUE(ChooseListMenuItem(dlg, ID_LIST_REMOVE)) << c.why;
        }
        EXPECT_EQ(RowsOf(dlg.m_listFiles), c.after) << c.why;
        // The selection must not pass to a neighbouring row, or a second Delete would remove a
        // file the user never chose.
        EXPECT_EQ(dlg.m_listFiles.GetSelectedCount(), 0u) << c.why;
    }
}

TEST_F(FileListTest, DeleteElsewhereLeavesTheListAndRemoveAllStays) {
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    AnswerFiles({"/d/a.pdf", "/d/b.pdf"});
    dlg.m_btnAddFiles.SendMessage(BM_CLICK);
    // Row -1 stands for every row. With all rows selected, a Delete that reached the list by
    // mistake would empty it and be noticed.
    dlg.m_listFiles.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    // In the output field the key edits the text, as it always did.
    dlg.m_editOutput.SetWindowText("/out");
    dlg.m_editOutput.SetFocus();
    // Delete removes the character after the cursor, so from position 0 "/out" becomes "out"; at
    // the end of the text there would be nothing to remove.
    reinterpret_cast<QLineEdit*>(dlg.m_editOutput.m_hWnd)->setCursorPosition(0);
    AfxPressKey(&dlg, Qt::Key_Delete);
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 2);
    CString output;
    dlg.m_editOutput.GetWindowText(output);
    EXPECT_EQ(output, "out");
    // Remove All empties the list whatever is selected, from its button and its menu item.
    dlg.m_listFiles.SetItemState(-1, 0, LVIS_SELECTED);
    dlg.m_btnRemoveAll.SendMessage(BM_CLICK);
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 0);
    dlg.m_btnAddFiles.SendMessage(BM_CLICK);
    EXPECT_TRUE(AfxClickMenuItem(&dlg, ID_FILE_REMOVE_ALL));
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 0);
}

// Drags mime over target as the file manager does; returns whether the drop was taken.
bool DropOn(QWidget* target, const QMimeData& mime) {
    QPoint at(10, 10);
    // The enter event comes first because a widget gets the drop only after accepting the drag. Qt
    // offers the event to the parents of a widget that takes no drops, so aiming at a button can
    // reach the window.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Drags mime over the list's viewport, where a list's drag events arrive.
bool DropOnList(CDodUzUzeDlg& dlg, const QMimeData& mime) {
    return DropOn(reinterpret_cast<QAbstractScrollArea*>(dlg.m_listFiles.m_hWnd)->viewport(), mime);
}

TEST_F(FileListTest, DroppedFilesAndFoldersAreAddedAsTheCommandsAddThem) {
    std::string in = m_dir / "in";
    // A folder named like a PDF: it is listed as an entry itself, just as Add Folder lists it.
    MakeFolder(in + "/docs/sub.pdf");
    MakeFolder(in + "/docs/deeper");
    for (const char* name :
         {"p.pdf", "Q.PDF", "readme.txt", "docs/in.pdf", "docs/skip.txt", "docs/deeper/deep.pdf"})
        ASSERT_TRUE(WriteFile(in + "/" + name, "%PDF"));
    ASSERT_TRUE(WriteFile(m_dir / "settings.ini", "[Settings]\nLastInput=/earlier/\n"));

    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // Only a row, with no such file on disk. It differs from the dropped p.pdf in letter case
    // alone.
    dlg.m_listFiles.InsertItem(0, (in + "/P.pdf").c_str());
    QMimeData mime;
    QList<QUrl> urls;
    // Traced in this order: p.pdf lands above P.pdf, readme.txt is skipped, docs brings in.pdf and
    // then sub.pdf, Q.PDF ends on top, and the second p.pdf is refused.
    for (const char* name : {"p.pdf", "readme.txt", "docs", "Q.PDF", "p.pdf"})
        urls << QUrl::fromLocalFile(QString::fromStdString(in + "/" + name));
    // Not a local file, so it adds no row, but it must not cause the whole drop to be refused
    // either.
    urls << QUrl("https://example.org/remote.pdf");
    mime.setUrls(urls);
    ASSERT_TRUE(DropOnList(dlg, mime));

    // p.pdf is another document than the listed P.pdf, and is dropped twice; readme.txt is no
    // PDF; the folder's PDF entries come as Add Folder adds them, sorted by name.
    EXPECT_EQ(RowsOf(dlg.m_listFiles), (Rows{in + "/Q.PDF", in + "/docs/sub.pdf",
                                             in + "/docs/in.pdf", in + "/p.pdf", in + "/P.pdf"}));
    EXPECT_EQ(ReadSetting("LastInput"), "/earlier/") << "a drop changes no setting";

    QMimeData text;
    // The text names a PDF that does exist, so the refusal rests on the kind of data dragged and
    // not on the path.
    text.setText(QString::fromStdString(in + "/p.pdf"));
    EXPECT_FALSE(DropOnList(dlg, text)) << "plain text is no file";
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 5);
}

TEST_F(FileListTest, FilesDroppedAnywhereOnTheDialogAreAddedAsOnTheList) {
    std::string in = m_dir / "in";
    MakeFolder(in + "/docs");
    ASSERT_TRUE(WriteFile(in + "/a.pdf", "%PDF"));
    ASSERT_TRUE(WriteFile(in + "/docs/b.pdf", "%PDF"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(in + "/a.pdf")),
                   QUrl::fromLocalFile(QString::fromStdString(in + "/docs"))});

    // One dialog serves all cases, since the targets below are its own widgets and exist only once
    // it is created.
    CDodUzUzeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    struct Case {
        QWidget* target;
        const char* why;
    } cases[] = {
        {Widget(dlg), "the window: a drag over a control that takes no drops arrives there"},
        {Widget(*dlg.GetDlgItem(IDC_STATIC)), "the text above the list"},
        {Widget(dlg.m_btnExport), "a button"},
        {Widget(dlg.m_editOutput), "the output folder's edit, which takes drops of its own"},
    };
    for (const Case& c : cases) {
        // Without this, the second and later drops would bring paths already listed, and the rows
        // would match even if the drop had added nothing.
        dlg.m_listFiles.DeleteAllItems();
        ASSERT_TRUE(DropOn(c.target, files)) << c.why;
        EXPECT_EQ(RowsOf(dlg.m_listFiles), (Rows{in + "/docs/b.pdf", in + "/a.pdf"})) << c.why;
    }
    CString output;
    dlg.m_editOutput.GetWindowText(output);
    EXPECT_EQ(output.Find("a.pdf"), -1) << "the dropped files are not typed into the edit";

    QMimeData text;
    text.setText("/srv/out");
    // Text and files must be told apart in the edit: files go to the list, while text stays with
    // the edit's own handling.
    EXPECT_TRUE(DropOn(Widget(dlg.m_editOutput), text)) << "the edit still takes dropped text";
    EXPECT_FALSE(DropOn(Widget(dlg), text)) << "the window takes files only";
    // The two rows are those of the last file drop; neither text drop added one.
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 2);
}

} // namespace
