// The desktop's folder picker and open-file dialog: the real Qt dialogs answered offscreen, and
// the selection walk and buffer rule of the open-file dialog.
#include "AfxGuiThread.h"
#include "AfxSeams.h"
#include "AfxShellDialogs.h"
#include "CFileDialog.h"
#include "TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers the next modal QFileDialog: records its title and folder, then chooses files of folder
// in (or cancels when files is empty).
void AnswerFileDialog(QString* title, QString* folder, const QStringList& files,
                      const QString& in = QString()) {
    // Call this before the dialog opens: the timer fires inside the dialog's own event loop. The
    // lambda runs after this function has returned, so it copies the arguments, and title and
    // folder must point to strings that still exist then.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        *title = dialog->windowTitle();
        *folder = QDir(dialog->directory()).absolutePath();
        // Returns after the title and folder are recorded, so a cancelled dialog still reports
        // them.
        if (files.isEmpty()) {
            dialog->reject();
            return;
        }
        if (!in.isEmpty())
            dialog->setDirectory(in);
        // Several names go into one string, each in quotes and followed by a space, as in "a.pdf"
        // "c.pdf". A single name is passed plain.
        QString list;
        for (const QString& f : files)
            list += '"' + f + "\" ";
        dialog->selectFile(files.size() == 1 ? files[0] : list);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides accept()
    });
}

TEST(AfxFolderPicker, TheDesktopPickerOpensOnTheStartFolder) {
    AfxEnsureGuiApplication();
    TempDir dir;
    // The start folder has to exist on disk, or the picker could not open on it.
    QDir().mkpath(QString::fromStdString(dir / "out"));
    QString title, folder;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        folder = QDir(dialog->directory()).absolutePath();
        dialog->selectFile(QString::fromStdString(dir / "out"));
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides accept()
    });
    CString chosen = AfxBrowseForFolder(nullptr, "Select output folder", (dir / "out").c_str());
    EXPECT_EQ(title, "Select output folder");
    EXPECT_EQ(folder.toStdString(), dir / "out");
    EXPECT_EQ(chosen, (dir / "out").c_str()) << "a full path without a trailing separator";

    // The earlier timer fired once and is spent, so the second picker needs a new answer, this
    // time a cancel.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    EXPECT_EQ(AfxBrowseForFolder(nullptr, "t", dir.path().c_str()), "") << "cancelled";
}

TEST(AfxFileDialog, TheDesktopDialogReturnsEveryChosenFile) {
    AfxEnsureGuiApplication();
    TempDir dir;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        ASSERT_TRUE(WriteFile(dir / name, "%PDF"));
    QString title, folder;
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                    "PDF Files (*.pdf)|*.pdf||");
    // b.pdf is left out on purpose, so returning the whole folder would fail the test.
    AnswerFileDialog(&title, &folder, {"a.pdf", "c.pdf"}, QString::fromStdString(dir.path()));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    std::vector<std::string> paths;
    // GetNextPathName moves pos forward and sets it to null after the last path, which ends the
    // loop.
    for (POSITION pos = dlg.GetStartPosition(); pos;)
        paths.push_back(dlg.GetNextPathName(pos).str());
    EXPECT_EQ(paths, (std::vector<std::string>{dir / "a.pdf", dir / "c.pdf"}));

    // Uses the same dialog object again, so the cancel has to clear the two paths of the run
    // before.
    AnswerFileDialog(&title, &folder, {});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetStartPosition(), nullptr) << "nothing chosen after a cancel";
}

TEST(AfxFileDialog, SelectionBeyondTheBufferFailsTheDialog) {
    std::string filter;
    bool multi = false;
    std::vector<CString> answer = {"/d/one.pdf", "/d/two.pdf"};
    // Stands in for the Qt dialog and gives the same two paths in every run. It refers to locals
    // of this test, so it is removed at the end.
    AfxSetFileDialogHook([&](HWND, LPCSTR f, bool m, std::vector<CString>& chosen) {
        filter = f;
        multi = m;
        chosen = answer;
        return IDOK;
    });
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, "PDF Files (*.pdf)|*.pdf||");
    // The list form: "/d" NUL "one.pdf" NUL "two.pdf" NUL NUL = 3 + 8 + 8 + 1 = 20 bytes.
    struct Case {
        DWORD size;
        INT_PTR expected;
        const char* why;
    } cases[] = {
        {20, IDOK, "exactly fits"},
        {19, IDCANCEL, "one byte short: the dialog fails"},
        {0, IDOK, "no buffer size given: no limit"},
    };
    for (const Case& c : cases) {
        dlg.m_ofn.nMaxFile = c.size;
        // The hook returns IDOK each time, so the IDCANCEL for 19 bytes comes from the size check
        // made after the selection.
        EXPECT_EQ(dlg.DoModal(), c.expected) << c.why;
    }
    EXPECT_EQ(filter, "PDF Files (*.pdf)|*.pdf||");
    EXPECT_TRUE(multi);
    AfxSetFileDialogHook(nullptr);
}

} // namespace
