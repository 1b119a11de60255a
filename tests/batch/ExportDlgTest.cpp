// Export job preparation and the conversion worker, driven through the real main dialog offscreen:
// the checks and their messages, the job lists, a whole batch of fixture PDFs with its status marks
// and bars, Abort, closing during a batch, and the failure paths of the worker.
#include "CDodUzUzeDlg.h"

#include "AfxGuiThread.h"
#include "AfxSeams.h"
#include "CDesktopStandIn.h"
#include "CEscapingEngine.h"
#include "ChildProcess.h"
#include "DialogTestSupport.h"
#include "MessageBox.h"
#include "SettingsStore.h"
#include "Sandbox.h"
#include "Shell.h"
#include "SimplePdf.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Gives the two progress bars the short names used in the expected event lists. A range or
// position message from a control with another id is recorded as "control 1234" or the like, so it
// shows up in an exact comparison instead of vanishing.
std::string ControlName(int id) {
    switch (id) {
    case IDC_PROGRESS_TOTAL:
        return "total";
    case IDC_PROGRESS_CURRENT:
        return "current";
    default:
        return "control " + std::to_string(id);
    }
}

class ExportDlgTest : public testing::Test {
protected:
    void SetUp() override {
        AfxEnsureGuiApplication();
        g_strSettingsPath = (m_tmp / "settings.ini").c_str();
        if (const char* home = getenv("HOME"))
            m_savedHome = home;
        m_home = m_tmp / "home";
        ASSERT_EQ(mkdir(m_home.c_str(), 0755), 0);
        setenv("HOME", m_home.c_str(), 1);
        g_bKeepConverting = 0;
        m_desktop.emplace();
        m_desktop->messageBox = [this](HWND, LPCSTR text, LPCSTR caption, UINT type) {
            m_boxes.push_back(text);
            EXPECT_STREQ(caption, "Information");
            EXPECT_EQ(type, static_cast<UINT>(MB_ICONINFORMATION));
            return IDOK;
        };
        // The opener runs on the worker thread.
        m_desktop->launch = [this](const std::vector<std::string>& argv) {
            std::lock_guard<std::mutex> guard(m_openedLock);
            m_opened.push_back(argv);
            return true;
        };
        AfxSetMessageSpy([this](CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam) {
            Spy(pWnd, message, wParam, lParam);
        });
        m_out = m_tmp / "out";
        ASSERT_EQ(mkdir(m_out.c_str(), 0755), 0);
    }

    void TearDown() override {
        AfxWaitForWorkerThreads(INFINITE);
        g_testApp.m_pMainWnd = nullptr;
        if (m_pDlg)
            m_pDlg->DestroyWindow();
        m_pDlg.reset();
        AfxSetMessageSpy(nullptr);
        AfxSetThreadStartHook(nullptr);
        m_desktop.reset();
        g_strSettingsPath = "";
        if (m_savedHome.empty())
            unsetenv("HOME");
        else
            setenv("HOME", m_savedHome.c_str(), 1);
    }

    // The dialog, created modeless, listing paths, with the output folder text output.
    CDodUzUzeDlg& OpenDialog(const std::vector<std::string>& paths, const std::string& output) {
        m_pDlg = std::make_unique<CDodUzUzeDlg>();
        m_pDlg->m_strExportProgram = FOLINEX_EXPORT_TOOL;
        EXPECT_TRUE(m_pDlg->Create(IDD_FOLINEX_DIALOG));
        g_testApp.m_pMainWnd = m_pDlg.get();
        Fill(paths, output);
        return *m_pDlg;
    }

    // Appends the paths as rows in the given order, so the index in paths is the row number when
    // the list was empty. The events are cleared last: what a test later finds in m_events comes
    // from its own steps, and an empty list means that no status or bar message has been sent
    // since.
    void Fill(const std::vector<std::string>& paths, const std::string& output) {
        for (const std::string& path : paths)
            m_pDlg->m_listFiles.InsertItem(m_pDlg->m_listFiles.GetItemCount(), path.c_str());
        m_pDlg->m_editOutput.SetWindowText(output.c_str());
        m_events.clear();
    }

    // Presses Export and, when a worker started, waits for its end while serving its calls.
    void Export() {
        // SendMessage returns after the click has been handled, so the checks and their message
        // boxes are over by the next line. The wait must serve the worker's calls, since the
        // worker blocks in them until this thread answers; a plain join would hang both.
        m_pDlg->GetDlgItem(IDOK)->SendMessage(BM_CLICK);
        AfxWaitForWorkerThreads(INFINITE);
    }

    // Runs the export and calls onWritten once, as soon as m_out/name exists (polled every
    // millisecond): for a step taken while the worker is inside a long page.
    void ExportActingOnceWritten(const std::string& name, const std::function<void()>& onWritten) {
        bool bDone = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (bDone || !Exists(m_out + "/" + name))
                return;
            bDone = true;
            onWritten();
        });
        poll.start(1);
        Export();
        poll.stop();
    }

    // Translates three kinds of message into text and ignores the rest. A status text gives "row 0
    // Done", a range "total range 0..3", a position "current pos 1". Clearing a status leaves an
    // empty text after the blank, so it reads "row 0 " with the blank at the end.
    void Spy(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (!pWnd ||
            (message != LVM_SETITEMTEXTA && message != PBM_SETRANGE32 && message != PBM_SETPOS))
            return;
        const int id = pWnd->GetDlgCtrlID();
        std::string event;
        if (message == LVM_SETITEMTEXTA && id == IDC_LIST_FILES) {
            // For this message wParam is the row and lParam points to the item. Column 1 holds the
            // status; texts set in other columns leave event empty and are dropped below.
            const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            if (item->iSubItem == 1)
                event = "row " + std::to_string(wParam) + " " + item->pszText;
        } else if (message == PBM_SETRANGE32) {
            // PBM_SETRANGE32 carries the lower limit in wParam and the upper one in lParam. The
            // casts bring both back to signed 32-bit numbers, so a limit such as 65537 is printed
            // whole.
            event = ControlName(id) + " range " + std::to_string(static_cast<LONG>(wParam)) + ".." +
                    std::to_string(static_cast<LONG>(lParam));
        } else if (message == PBM_SETPOS) {
            event = ControlName(id) + " pos " + std::to_string(static_cast<int>(wParam));
        }
        if (event.empty())
            return;
        // Recorded before the callback runs, so Saw already knows the current event inside it, and
        // events caused by the callback come later in the list. Such events enter Spy again while
        // this call is still open. The callback gets the local string and not the element in
        // m_events, which may move when the nested call appends.
        m_events.push_back(event);
        if (m_onEvent)
            m_onEvent(event);
    }

    // Events from the first one equal to from (inclusive) on.
    std::vector<std::string> EventsFrom(const std::string& from) const {
        // When the event never came, find returns the end and the result is empty, so a comparison
        // with a list that starts with it fails cleanly.
        auto it = std::find(m_events.begin(), m_events.end(), from);
        return std::vector<std::string>(it, m_events.end());
    }
    bool Saw(const std::string& event) const {
        return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
    }

    // Returns a copy made under the lock, because the opener appends to the list on the worker
    // thread.
    std::vector<std::vector<std::string>> Opened() {
        std::lock_guard<std::mutex> guard(m_openedLock);
        return m_opened;
    }

    // Reads the status column as it stands now, one entry per row. m_events tells which texts were
    // set on the way, including those since cleared.
    std::vector<std::string> Statuses() const {
        std::vector<std::string> statuses;
        for (int row = 0; row < m_pDlg->m_listFiles.GetItemCount(); ++row)
            statuses.push_back(m_pDlg->m_listFiles.GetItemText(row, 1).str());
        return statuses;
    }

    // The destination roots of the prepared jobs, in job order. A root is the image path without
    // page number and extension: ".../out/doc" leads to ".../out/doc-000.ppm".
    std::vector<std::string> Roots() const {
        std::vector<std::string> roots;
        for (INT_PTR k = 0; k < m_pDlg->m_arrDstRoots.GetSize(); ++k)
            roots.push_back(m_pDlg->m_arrDstRoots[k].str());
        return roots;
    }

    // Idle takes all three: Export can be pressed, Abort cannot, and the dialog itself reports no
    // batch. Checking the buttons alone would miss a dialog that looks ready but still counts a
    // batch as running.
    bool IsIdle() const {
        return m_pDlg->GetDlgItem(IDOK)->IsWindowEnabled() &&
               !m_pDlg->GetDlgItem(IDC_BTN_ABORT)->IsWindowEnabled() && !m_pDlg->IsBatchRunning();
    }

    // Handled before it returns, so a test can look at the effect of Abort on the next line.
    void ClickAbort() { m_pDlg->GetDlgItem(IDC_BTN_ABORT)->SendMessage(BM_CLICK); }

    // The window's title.
    std::string Title() const {
        CString title;
        m_pDlg->GetWindowText(title);
        return title.str();
    }

    TempDir m_tmp;
    std::string m_out;
    std::string m_home;      // HOME during the test
    std::string m_savedHome; // HOME before it
    std::unique_ptr<CDodUzUzeDlg> m_pDlg;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_events;
    std::function<void(const std::string&)> m_onEvent;
    std::mutex m_openedLock;
    std::vector<std::vector<std::string>> m_opened;
    std::optional<CDesktopStandIn> m_desktop; // in place from SetUp to TearDown
};

// One check of Export: the options, the message it gives (empty: none, the batch runs) and the
// control that has the focus afterwards.
struct CheckCase {
    const char* reason;
    bool bListed;
    const char* output; // "OUT" is the existing output folder, "NEW" a missing one below the temp
    int widthCheck;     // BST_CHECKED or BST_UNCHECKED
    const char* width;
    int heightCheck;
    const char* height;
    const char* message;
    int focus; // control id that has the focus after the message, 0: not looked at
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
// it a failing row would be shown as the raw bytes of the struct. The overloads further down do
// the same for their types.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.reason;
}

class ExportChecks : public ExportDlgTest, public testing::WithParamInterface<CheckCase> {};

// Runs one row of the table through Export. A refused export must leave both job arrays empty and
// send no status or bar message; an accepted one must write the first page's image below the
// chosen folder.
TEST_P(ExportChecks, MessageFocusAndJob) {
    const CheckCase& c = GetParam();
    const std::string pdf = m_tmp / "doc.pdf";
    WritePdf(pdf);
    std::string output = c.output;
    if (output == "OUT")
        output = m_out;
    else if (output == "NEW")
        output = m_tmp / "new";
    else if (output == "DEEP")
        output = m_tmp / "missing/new";
    else if (output == "FILE")
        output = m_tmp / "doc.pdf";
    CDodUzUzeDlg& dlg =
        OpenDialog(c.bListed ? std::vector<std::string>{pdf} : std::vector<std::string>{}, output);
    // The size controls are hidden in the template; a user who could reach them would see this.
    for (int id : {IDC_CHK_WIDTH, IDC_EDIT_WIDTH, IDC_CHK_HEIGHT, IDC_EDIT_HEIGHT}) {
        dlg.GetDlgItem(id)->ShowWindow(SW_SHOW);
        dlg.GetDlgItem(id)->EnableWindow(TRUE);
    }
    dlg.m_chkWidth.SetCheck(c.widthCheck);
    dlg.m_editWidth.SetWindowText(c.width);
    dlg.m_chkHeight.SetCheck(c.heightCheck);
    dlg.m_editHeight.SetWindowText(c.height);
    // The focus starts on the list, so finding it in an edit field afterwards shows that the
    // refused check moved it there.
    dlg.GetDlgItem(IDC_LIST_FILES)->SetFocus();

    Export();
    if (*c.message) {
        EXPECT_EQ(m_boxes, std::vector<std::string>{c.message}) << c.reason;
        EXPECT_TRUE(dlg.m_arrSrcFiles.IsEmpty()) << c.reason;
        EXPECT_TRUE(dlg.m_arrDstRoots.IsEmpty()) << c.reason;
        EXPECT_TRUE(m_events.empty()) << c.reason; // no worker ran
        if (c.focus) {
            CWnd* focus = CWnd::GetFocus();
            ASSERT_NE(focus, nullptr) << c.reason;
            EXPECT_EQ(focus->GetDlgCtrlID(), c.focus) << c.reason;
        }
    } else {
        EXPECT_TRUE(m_boxes.empty()) << c.reason;
        EXPECT_EQ(Roots(), std::vector<std::string>{output + "/doc"}) << c.reason;
        EXPECT_TRUE(Exists(output + "/doc-000.ppm")) << c.reason;
    }
    EXPECT_TRUE(IsIdle()) << c.reason;
    // A folder created for the export stays even when a later check refuses it.
    if (std::string(c.output) == "NEW") {
        EXPECT_TRUE(Exists(m_tmp / "new")) << c.reason;
    }
}

// The texts are compared whole, so a change of wording in the dialog has to be made here as well.
const char kNoFiles[] = "There're no PDF files in the list. Please select some first.";
const char kNoFolder[] = "The output folder isn't exist.";
const char kNotAFolder[] = "The output folder is not a folder.";
const char kWidth[] = "The output width should between 10 and 10000.";
const char kHeight[] = "The output height should between 10 and 10000.";
constexpr int kOn = BST_CHECKED;
constexpr int kOff = BST_UNCHECKED;

// The limits 10 and 10000 are themselves allowed. 9.99 and 10000.5 show that the fraction counts:
// rounded to 10 or cut to 10000, both would pass. "500px" is read up to its first non-digit, and
// text without a number reads as 0 and is below the limit. "nan" needs its row because it compares
// false with both limits, so a test for "below 10 or above 10000" alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExportChecks,
    testing::Values(
        CheckCase{"empty list", false, "OUT", kOff, "", kOff, "", kNoFiles, IDC_LIST_FILES},
        CheckCase{"two missing levels", true, "DEEP", kOff, "", kOff, "", kNoFolder,
                  IDC_EDIT_OUTPUT},
        CheckCase{"empty output text", true, "", kOff, "", kOff, "", kNoFolder, IDC_EDIT_OUTPUT},
        CheckCase{"an existing file is no output folder", true, "FILE", kOff, "", kOff, "",
                  kNotAFolder, IDC_EDIT_OUTPUT},
        CheckCase{"one missing level is created", true, "NEW", kOff, "", kOff, "", "", 0},
        CheckCase{"width 10 passes", true, "OUT", kOn, "10", kOff, "", "", 0},
        CheckCase{"width 10000 passes", true, "OUT", kOn, "10000", kOff, "", "", 0},
        CheckCase{"width 500px reads as 500", true, "OUT", kOn, "500px", kOff, "", "", 0},
        CheckCase{"width 9.99", true, "NEW", kOn, "9.99", kOff, "", kWidth, IDC_EDIT_WIDTH},
        CheckCase{"width 10000.5", true, "OUT", kOn, "10000.5", kOff, "", kWidth, IDC_EDIT_WIDTH},
        CheckCase{"width text reads as 0", true, "OUT", kOn, "wide", kOff, "", kWidth,
                  IDC_EDIT_WIDTH},
        CheckCase{"width nan is no size", true, "OUT", kOn, "nan", kOff, "", kWidth,
                  IDC_EDIT_WIDTH},
        CheckCase{"width unchecked is not read", true, "OUT", kOff, "wide", kOff, "", "", 0},
        CheckCase{"height 9.99", true, "OUT", kOff, "", kOn, "9.99", kHeight, IDC_EDIT_HEIGHT},
        CheckCase{"height 10000.5", true, "OUT", kOff, "", kOn, "10000.5", kHeight,
                  IDC_EDIT_HEIGHT},
        CheckCase{"height 10 passes", true, "OUT", kOff, "", kOn, "10", "", 0},
        CheckCase{"height unchecked is not read", true, "OUT", kOff, "", kOff, "x", "", 0}));

// A typed output folder: its text, and the absolute folder that receives the images.
struct TypedFolderCase {
    const char* reason;
    const char* text;     // "HOME" stands for the test's home folder, "TMP" for the temp folder
    const char* expected; // the same stand-ins
};

void PrintTo(const TypedFolderCase& c, std::ostream* os) {
    *os << c.reason;
}

class TypedOutputFolder : public ExportDlgTest,
                          public testing::WithParamInterface<TypedFolderCase> {
protected:
    std::string Expand(std::string text) const {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"HOME", m_home},
                                       std::pair<std::string, std::string>{"TMP", m_tmp.path()}})
            if (text.rfind(from, 0) == 0)
                text = to + text.substr(from.size());
        return text;
    }
};

TEST_P(TypedOutputFolder, MeansTheHomeFolderAndStaysAsTyped) {
    const TypedFolderCase& c = GetParam();
    WritePdf(m_tmp / "doc.pdf");
    ASSERT_EQ(mkdir((m_home + "/a").c_str(), 0755), 0);
    const std::string typed = Expand(c.text);
    OpenDialog({m_tmp / "doc.pdf"}, typed);
    Export();
    EXPECT_TRUE(m_boxes.empty()) << c.reason;
    // The field and the setting keep what the user typed; the folder used is its normal form.
    CString field;
    m_pDlg->m_editOutput.GetWindowText(field);
    EXPECT_EQ(field, typed.c_str()) << c.reason;
    EXPECT_EQ(ReadSetting("LastOutput"), typed.c_str()) << c.reason;
    const std::string folder = Expand(c.expected) + "/";
    EXPECT_EQ(m_pDlg->m_strOutputFolder, Expand(c.expected).c_str()) << c.reason;
    EXPECT_TRUE(Exists(folder + "doc-000.ppm")) << c.reason;
    EXPECT_EQ(Opened(), (std::vector<std::vector<std::string>>{{"xdg-open", folder}})) << c.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TypedOutputFolder,
    testing::Values(TypedFolderCase{"tilde alone", "~", "HOME"},
                    TypedFolderCase{"tilde and separator", "~/", "HOME"},
                    TypedFolderCase{"below tilde, one level created", "~/Pictures", "HOME/Pictures"},
                    TypedFolderCase{"relative text is below home, not the current folder",
                                    "exported", "HOME/exported"},
                    TypedFolderCase{"dot-dot normalised when used", "~/a/../out", "HOME/out"},
                    TypedFolderCase{"absolute text with a trailing separator", "TMP/out/",
                                    "TMP/out"}));

TEST_F(ExportDlgTest, OutputFolderTheUserMayNotWriteIntoIsRefused) {
    WritePdf(m_tmp / "doc.pdf");
    const std::string locked = m_tmp / "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    // The folder itself, and a folder that cannot be made in it: both for want of permission.
    for (const std::string& output : {locked, locked + "/new", locked + "/new/"}) {
        m_boxes.clear();
        OpenDialog({m_tmp / "doc.pdf"}, output);
        {
            UnprivilegedScope asUser; // root could write anywhere
            Export();
        }
        EXPECT_EQ(m_boxes, std::vector<std::string>{
                               "You don't have permission to write to the output folder."})
            << output;
        ASSERT_NE(CWnd::GetFocus(), nullptr);
        EXPECT_EQ(CWnd::GetFocus()->GetDlgCtrlID(), IDC_EDIT_OUTPUT);
        EXPECT_TRUE(m_pDlg->m_arrSrcFiles.IsEmpty());
        EXPECT_TRUE(IsIdle());
        EXPECT_TRUE(ListFolder(locked).empty()) << output;
        m_pDlg->DestroyWindow();
    }
}

struct RootCase {
    const char* reason;
    bool bTrailing;
    bool bSubFolder;
    std::vector<std::string> roots; // below the output folder
};

void PrintTo(const RootCase& c, std::ostream* os) {
    *os << c.reason;
}

class ExportRoots : public ExportDlgTest, public testing::WithParamInterface<RootCase> {};

// Two documents are both called report.pdf, so with equal roots the second would overwrite the
// first one's images. The later one gets " (2)", and with sub folders both the folder and the file
// name carry it: "report (2)/report (2)".
TEST_P(ExportRoots, SameTitlesNeverShareARoot) {
    const RootCase& c = GetParam();
    ASSERT_EQ(mkdir((m_tmp / "a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((m_tmp / "b").c_str(), 0755), 0);
    WritePdf(m_tmp / "a/report.pdf");
    // Two pages, unlike the other report, so that image 001 tells which of the two documents was
    // written under which root.
    WritePdf(m_tmp / "b/report.pdf", 2);
    WritePdf(m_tmp / "a/other.pdf");
    CDodUzUzeDlg& dlg =
        OpenDialog({m_tmp / "a/report.pdf", m_tmp / "b/report.pdf", m_tmp / "a/other.pdf"},
                   c.bTrailing ? m_out + "/" : m_out);
    dlg.m_chkCreateSubFolder.SetCheck(c.bSubFolder ? BST_CHECKED : BST_UNCHECKED);
    Export();
    std::vector<std::string> expected;
    // The same expectation serves rows with and without a typed separator, so a root such as
    // "out//report" would fail.
    for (const std::string& root : c.roots)
        expected.push_back(m_out + "/" + root);
    EXPECT_EQ(Roots(), expected) << c.reason;
    // Each document's images under its own root: the second report has two pages.
    EXPECT_TRUE(Exists(expected[0] + "-000.ppm"));
    EXPECT_FALSE(Exists(expected[0] + "-001.ppm"));
    EXPECT_TRUE(Exists(expected[1] + "-001.ppm"));
    EXPECT_TRUE(Exists(expected[2] + "-000.ppm"));
    // The folder opened is the first document's folder.
    const std::string first = expected[0].substr(0, expected[0].rfind('/') + 1);
    // The folder is the root cut after its last separator: ".../out/report/report" gives
    // ".../out/report/", and ".../out/report" gives ".../out/".
    EXPECT_EQ(Opened(), (std::vector<std::vector<std::string>>{{"xdg-open", first}}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExportRoots,
    testing::Values(RootCase{"no separator typed", false, false, {"report", "report (2)", "other"}},
                    RootCase{"separator typed", true, false, {"report", "report (2)", "other"}},
                    RootCase{"sub folders",
                             false,
                             true,
                             {"report/report", "report (2)/report (2)", "other/other"}},
                    RootCase{"sub folders, separator typed",
                             true,
                             true,
                             {"report/report", "report (2)/report (2)", "other/other"}}));

// Compares the complete sequence of events, so a missing, extra or reordered update fails, even if
// the final state is right.
TEST_F(ExportDlgTest, WholeBatchShowsMarksAndBothBars) {
    WritePdf(m_tmp / "a.pdf", 2);
    WritePdf(m_tmp / "b.pdf", 1);
    WritePdf(m_tmp / "c.pdf", 3);
    OpenDialog({m_tmp / "a.pdf", m_tmp / "b.pdf", m_tmp / "c.pdf"}, m_out);
    Export();

    // No "row" event comes before the range, because a fresh list has no old marks to clear.
    std::vector<std::string> expected = {"total range 0..3"};
    const int pages[] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        const std::string row = "row " + std::to_string(i);
        // The total bar moves when a document begins, not when it ends: it stands at 1 of 3 while
        // the first one is converted. The current bar is set to 0 both before and after it gets
        // the new document's page count as its range, then advances by one per page.
        expected.push_back("total pos " + std::to_string(i + 1));
        expected.push_back(row + " Converting");
        expected.push_back("current pos 0");
        expected.push_back("current range 0.." + std::to_string(pages[i]));
        expected.push_back("current pos 0");
        for (int p = 1; p <= pages[i]; ++p)
            expected.push_back("current pos " + std::to_string(p));
        expected.push_back(row + " Done");
    }
    // After the last document the "Done" marks are cleared row by row, and then both bars go back
    // to 0.
    for (const char* end : {"row 0 ", "row 1 ", "row 2 ", "total pos 0", "current pos 0"})
        expected.push_back(end);
    EXPECT_EQ(m_events, expected);

    EXPECT_EQ(ListFolder(m_out), (std::vector<std::string>{"a-000.ppm", "a-001.ppm", "b-000.ppm",
                                                           "c-000.ppm", "c-001.ppm", "c-002.ppm"}));
    // The header takes 11 bytes and the single pixel 3, which makes 14. The page's colour bytes
    // are its number, here 3, so the content shows that image 002 is the third page and not a
    // repeat of another.
    EXPECT_EQ(ReadFile(m_out + "/c-002.ppm"), std::string("P6\n1 1\n255\n\x03\x03\x03", 14));
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(m_pDlg->m_progressTotal.GetPos(), 0);
    EXPECT_EQ(m_pDlg->m_progressCurrent.GetPos(), 0);
    EXPECT_TRUE(IsIdle());
    EXPECT_TRUE(m_boxes.empty());
    // Three documents in one folder still give a single call of the opener.
    EXPECT_EQ(Opened(), (std::vector<std::vector<std::string>>{{"xdg-open", m_out + "/"}}));
}

TEST_F(ExportDlgTest, AbortEndsAWorkerStuckInsideItsDocumentAndKeepsItsImages) {
    // The stand-in draws page 1 of block.pdf, then sits in a step that no signal stops, as the
    // engine can: only the kill after the grace ends it.
    WritePdf(m_tmp / "b.pdf");
    OpenDialog({m_tmp / "block.pdf", m_tmp / "b.pdf"}, m_out);
    m_pDlg->m_strExportProgram = FOLINEX_STAND_IN_WORKER;
    m_pDlg->m_chkCreateSubFolder.SetCheck(BST_CHECKED);
    bool bAbortEnabledAfter = true;
    std::vector<std::string> statusesAfter;
    m_onEvent = [&](const std::string& event) {
        if (event == "current pos 1" && !Saw("row 0 Stopping...")) {
            ClickAbort();
            bAbortEnabledAfter = m_pDlg->GetDlgItem(IDC_BTN_ABORT)->IsWindowEnabled();
            statusesAfter = Statuses();
        }
    };
    Export();
    // "Stopping..." at once, and Abort cannot be pressed again until the batch has stopped.
    EXPECT_EQ(statusesAfter, (std::vector<std::string>{"Stopping...", ""}));
    EXPECT_FALSE(bAbortEnabledAfter);
    // Page 1's image stays; nothing of page 2 came, not even the hidden start of its file.
    EXPECT_EQ(ListFolder(m_out + "/block"), std::vector<std::string>{"block-000.ppm"});
    EXPECT_FALSE(Saw("current pos 2"));
    EXPECT_TRUE(Saw("row 0 Aborted"));
    EXPECT_FALSE(Saw("row 1 Converting"));
    EXPECT_TRUE(ListFolder(m_out + "/b").empty());
    // The mark stays after the batch; the total bar and the end are as for any batch.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Aborted", ""}));
    EXPECT_EQ(m_pDlg->m_progressTotal.GetPos(), 0);
    EXPECT_TRUE(IsIdle());
    EXPECT_EQ(Title(), "Folinex - 1 aborted") << "aborted, not failed";
    // The images written are shown: the folder is opened.
    EXPECT_EQ(Opened(), (std::vector<std::vector<std::string>>{{"xdg-open", m_out + "/block/"}}));
}

TEST_F(ExportDlgTest, AWorkerThatDiesFailsItsRowOnlyWithItsReason) {
    // A crash of the engine, and the memory fence of the settings (the stand-in takes 16 MiB a
    // page): each fails its own row, and the documents after them export.
    ASSERT_TRUE(WriteSetting(kMaxMemorySetting, "64"));
    WritePdf(m_tmp / "a.pdf");
    WritePdf(m_tmp / "b.pdf");
    OpenDialog({m_tmp / "crash.pdf", m_tmp / "a.pdf", m_tmp / "hog.pdf", m_tmp / "b.pdf"}, m_out);
    m_pDlg->m_strExportProgram = FOLINEX_STAND_IN_WORKER;
    Export();
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Failed: engine crashed", "",
                                                    "Failed: out of memory", ""}));
    const std::string crashTip = m_pDlg->m_listFiles.GetItemToolTip(0).str();
    EXPECT_NE(crashTip.find("The PDF engine crashed on the document"), std::string::npos)
        << crashTip;
    EXPECT_NE(crashTip.find("signal 11"), std::string::npos) << crashTip;
    const std::string hogTip = m_pDlg->m_listFiles.GetItemToolTip(2).str();
    EXPECT_NE(hogTip.find("limit 64 MiB"), std::string::npos) << hogTip;
    EXPECT_EQ(ListFolder(m_out), (std::vector<std::string>{"a-000.ppm", "b-000.ppm"}));
    EXPECT_EQ(Title(), "Folinex - 2 exported, 2 failed");
    EXPECT_TRUE(IsIdle());
}

// The export processes that this process started: its threads' children that run the worker
// form.
std::vector<pid_t> ExportProcesses() {
    std::vector<pid_t> pids;
    for (const std::string& task : ListFolder("/proc/self/task")) {
        std::ifstream children("/proc/self/task/" + task + "/children");
        pid_t pid;
        while (children >> pid) {
            std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
            const std::string args((std::istreambuf_iterator<char>(cmdline)),
                                   std::istreambuf_iterator<char>());
            if (args.find(std::string("\0--worker\0", 10)) != std::string::npos)
                pids.push_back(pid);
        }
    }
    return pids;
}

TEST_F(ExportDlgTest, KillingTheExportProcessFailsItsRowOnly) {
    // The real export program, inside a page of hours: a process of its own that can be killed
    // from outside while the dialog goes on.
    WriteNestedFormsPdf(m_tmp / "long.pdf", 9);
    WritePdf(m_tmp / "b.pdf");
    OpenDialog({m_tmp / "long.pdf", m_tmp / "b.pdf"}, m_out);
    size_t killed = 0;
    ExportActingOnceWritten("long-000.ppm", [&] {
        for (pid_t pid : ExportProcesses())
            killed += kill(pid, SIGKILL) == 0;
        if (killed == 0)
            ClickAbort(); // nothing to kill: the test fails, and ends
    });
    EXPECT_EQ(killed, 1u) << "one export process, the dialog's child";
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Failed: process ended", ""}));
    const std::string tip = m_pDlg->m_listFiles.GetItemToolTip(0).str();
    EXPECT_NE(tip.find("killed by signal 9"), std::string::npos) << tip;
    EXPECT_EQ(ListFolder(m_out), (std::vector<std::string>{"b-000.ppm", "long-000.ppm"}));
    EXPECT_EQ(Title(), "Folinex - 1 exported, 1 failed");
    EXPECT_TRUE(IsIdle());
}

// The fields of /proc/PID/status named in fields ("NoNewPrivs", "Seccomp"), as "NAME VALUE".
std::vector<std::string> StatusFields(pid_t pid, const std::vector<std::string>& fields) {
    std::vector<std::string> found;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        for (const std::string& field : fields)
            if (line.compare(0, field.size() + 1, field + ":") == 0)
                found.push_back(field + " " +
                                line.substr(line.find_first_not_of(" \t", field.size() + 1)));
    return found;
}

TEST_F(ExportDlgTest, TheExportProcessOfARowRunsInTheSandbox) {
    // The real export program, seen from outside while it is inside a page of hours: no new
    // privileges and a seccomp filter.
    const SandboxState offered = ProbeSandbox();
    WriteNestedFormsPdf(m_tmp / "long.pdf", 9);
    OpenDialog({m_tmp / "long.pdf"}, m_out);
    std::vector<std::vector<std::string>> seen;
    ExportActingOnceWritten("long-000.ppm", [&] {
        for (pid_t pid : ExportProcesses())
            seen.push_back(StatusFields(pid, {"NoNewPrivs", "Seccomp"}));
        ClickAbort();
    });
    const std::vector<std::string> expected = {"NoNewPrivs 1",
                                               offered.bSeccomp ? "Seccomp 2" : "Seccomp 0"};
    EXPECT_EQ(seen, std::vector<std::vector<std::string>>{expected});
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Aborted"});
}

TEST_F(ExportDlgTest, AnEngineThatTriesToEscapeItsRowsExportProcessIsRefusedEachTime) {
    // The dialog's job, as it hands it to its export program, in the real worker entry with an
    // engine that tries what a document that took it over would (CEscapingEngine): it may write
    // only in its row's sub folder and read only its document.
    const SandboxState offered = ProbeSandbox();
    WritePdf(m_tmp / "doc.pdf");
    ASSERT_TRUE(WriteFile(m_tmp / "secret.txt", "key"));
    ASSERT_EQ(mkdir((m_out + "/other").c_str(), 0755), 0);
    OpenDialog({m_tmp / "doc.pdf"}, m_out);
    m_pDlg->m_strExportProgram = FOLINEX_ESCAPING_WORKER;
    m_pDlg->m_chkCreateSubFolder.SetCheck(BST_CHECKED);
    Export();
    EXPECT_EQ(Statuses(), std::vector<std::string>{""});
    const std::map<std::string, std::string> probes = ReadProbes(m_out + "/doc/probes.txt");
    ASSERT_FALSE(probes.empty()) << "the export process wrote no probes";
    for (const EscapeProbe& row : EscapeProbes()) {
        const bool bOffered = row.bLandlock ? offered.landlockAbi > 0 : offered.bSeccomp;
        EXPECT_EQ(probes.at(row.probe), bOffered ? row.refused : "ok") << row.probe;
    }
    EXPECT_EQ(probes.at("thread"), "ok");
    EXPECT_EQ(probes.at("no-new-privs"), "1");
    if (offered.bSeccomp) {
        EXPECT_EQ(probes.at("seccomp-mode"), "2");
    }
    EXPECT_EQ(ListFolder(m_out + "/doc"), (std::vector<std::string>{"doc-000.ppm", "probes.txt"}));
    EXPECT_EQ(Exists(m_tmp / "outside.txt"), offered.landlockAbi == 0);
}

TEST_F(ExportDlgTest, WithoutAnExportProgramEveryRowFailsAndNothingRunsHere) {
    WritePdf(m_tmp / "a.pdf");
    OpenDialog({m_tmp / "a.pdf"}, m_out);
    m_pDlg->m_strExportProgram = "";
    // The test's own folder holds no folinex-export.
    Export();
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Failed: process ended"});
    EXPECT_NE(m_pDlg->m_listFiles.GetItemToolTip(0).str().find("folinex-export"),
              std::string::npos);
    EXPECT_TRUE(ListFolder(m_out).empty());
}

TEST_F(ExportDlgTest, TheDialogWritesTheFilesOfTheExportProgram) {
    WriteNestedFormsPdf(m_tmp / "forms.pdf", 2);
    WritePdf(m_tmp / "pages.pdf", 3);
    OpenDialog({m_tmp / "forms.pdf", m_tmp / "pages.pdf"}, m_out);
    Export();
    const std::string cli = m_tmp / "cli";
    const ChildRun run = RunChild({FOLINEX_EXPORT_TOOL, "-o", cli, m_tmp / "forms.pdf",
                                   m_tmp / "pages.pdf"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> files = ListFolder(m_out);
    ASSERT_EQ(files, ListFolder(cli));
    ASSERT_FALSE(files.empty());
    for (const std::string& name : files)
        EXPECT_EQ(ReadFile(m_out + "/" + name), ReadFile(cli + "/" + name)) << name;
}

TEST(DialogMemoryLimit, SettingTextGivesTheLimit) {
    const struct {
        const char* text;
        int expected;
        const char* reason;
    } rows[] = {
        {"", kDefaultDialogMemoryMiB, "missing: the default"},
        {"512", 512, "MiB as written"},
        {"0", 0, "0: no limit"},
        {"-5", kDefaultDialogMemoryMiB, "no sign"},
        {"1e3", kDefaultDialogMemoryMiB, "digits only"},
        {"99999999", kDefaultDialogMemoryMiB, "too long to be meant"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DialogMemoryLimitMiB(row.text), row.expected) << row.reason;
}

TEST_F(ExportDlgTest, AbortBeforeTheFirstTestConvertsNothing) {
    WritePdf(m_tmp / "a.pdf");
    OpenDialog({m_tmp / "a.pdf"}, m_out);
    // Clicks while the range of the total bar is being set, which is before the first document
    // begins. The batch then goes straight to its closing steps, without "Converting" and without
    // a mark on the row.
    m_onEvent = [this](const std::string& event) {
        if (event == "total range 0..1")
            ClickAbort();
    };
    Export();
    EXPECT_TRUE(ListFolder(m_out).empty());
    EXPECT_EQ(EventsFrom("total range 0..1"),
              (std::vector<std::string>{"total range 0..1", "total pos 0", "current pos 0"}));
    EXPECT_EQ(Statuses(), std::vector<std::string>{""});
    EXPECT_TRUE(IsIdle());
    EXPECT_EQ(Title(), "Folinex") << "nothing failed";
    // A batch that wrote no image opens no folder, not even an earlier batch's.
    EXPECT_TRUE(Opened().empty());
    m_onEvent = nullptr;
    // A full batch in between, so that a folder has been opened once. The aborted batch after it
    // must not open that folder again, which the count of 1 at the end shows.
    Export();
    ASSERT_EQ(Opened(), (std::vector<std::vector<std::string>>{{"xdg-open", m_out + "/"}}));
    m_onEvent = [this](const std::string& event) {
        if (event == "total range 0..1")
            ClickAbort();
    };
    Export();
    EXPECT_EQ(Opened().size(), 1u);
}

// A PDF without pages is converted without error but yields no image. Its sub folder comes first
// in job order, yet it is passed over in favour of b's.
TEST_F(ExportDlgTest, FolderOpenedIsTheFirstThatReceivedImages) {
    WritePdf(m_tmp / "empty.pdf", 0);
    WritePdf(m_tmp / "b.pdf");
    OpenDialog({m_tmp / "empty.pdf", m_tmp / "b.pdf"}, m_out);
    m_pDlg->m_chkCreateSubFolder.SetCheck(BST_CHECKED);
    Export();
    EXPECT_EQ(Opened(), (std::vector<std::vector<std::string>>{{"xdg-open", m_out + "/b/"}}));
    EXPECT_EQ(Title(), "Folinex") << "a document without images exported cleanly";

    // Only the empty document: no folder at all.
    m_pDlg->m_listFiles.DeleteAllItems();
    AddFileToList(m_pDlg->m_listFiles, (m_tmp / "empty.pdf").c_str());
    Export();
    // Still the one call from the first batch, so this one opened nothing.
    EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(ExportDlgTest, DroppedDocumentsKeepTheOtherJobsOnTheirRows) {
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
        WritePdf(m_tmp / name);
    // Files in the place of the sub folders of b and d: no folder can be made there.
    ASSERT_TRUE(WriteFile(m_out + "/b", "file"));
    ASSERT_TRUE(WriteFile(m_out + "/d", "file"));
    OpenDialog({m_tmp / "a.pdf", m_tmp / "b.pdf", m_tmp / "c.pdf", m_tmp / "d.pdf"}, m_out);
    m_pDlg->m_chkCreateSubFolder.SetCheck(BST_CHECKED);
    Export();
    // Each dropped document is named, and its row says so once the batch starts.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Create sub directory failed.\n\n" + m_out + "/b/",
                                                 "Create sub directory failed.\n\n" + m_out + "/d/"}));
    EXPECT_EQ(Roots(), (std::vector<std::string>{m_out + "/a/a", m_out + "/c/c"}));
    EXPECT_EQ(m_pDlg->m_arrJobRows, (std::vector<int>{0, 2}));
    EXPECT_TRUE(Saw("total range 0..2"));
    EXPECT_TRUE(Saw("row 2 Converting"));
    EXPECT_TRUE(Saw("row 2 Done"));
    EXPECT_FALSE(Saw("row 1 Converting"));
    EXPECT_TRUE(Exists(m_out + "/c/c-000.ppm"));
    EXPECT_EQ(ReadFile(m_out + "/b"), "file");
    const std::string dropped = "Failed: sub folder could not be created";
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", dropped, "", dropped}));
    EXPECT_EQ(m_pDlg->m_listFiles.GetItemToolTip(1),
              (m_tmp / "b.pdf" + "\n\n" + dropped + "\nIts sub folder cannot be used: " + m_out +
               "/b/: Not a directory").c_str());
    EXPECT_EQ(Title(), "Folinex - 2 exported, 2 failed");
}

TEST_F(ExportDlgTest, EmptyJobEndsTheBatchAtOnce) {
    WritePdf(m_tmp / "a.pdf");
    ASSERT_TRUE(WriteFile(m_out + "/a", "file"));
    OpenDialog({m_tmp / "a.pdf"}, m_out);
    m_pDlg->m_chkCreateSubFolder.SetCheck(BST_CHECKED);
    Export();
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Create sub directory failed.\n\n" + m_out + "/a/"});
    EXPECT_TRUE(m_pDlg->m_arrSrcFiles.IsEmpty());
    EXPECT_EQ(EventsFrom("total range 0..0"),
              (std::vector<std::string>{"total range 0..0", "total pos 0", "current pos 0"}));
    EXPECT_TRUE(IsIdle());
    EXPECT_TRUE(Opened().empty());
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Failed: sub folder could not be created"});
    EXPECT_EQ(Title(), "Folinex - 1 failed");
}

TEST_F(ExportDlgTest, StatusFollowsItsDocumentWhenTheListChangesUnderTheBatch) {
    WritePdf(m_tmp / "a.pdf");
    WritePdf(m_tmp / "b.pdf");
    OpenDialog({m_tmp / "a.pdf", m_tmp / "b.pdf"}, m_out);
    // The File menu stays usable during a batch: a row inserted above moves b down.
    m_onEvent = [this](const std::string& event) {
        if (event == "row 0 Done")
            m_pDlg->m_listFiles.InsertItem(0, (m_tmp / "new.pdf").c_str());
    };
    // The insertion happens after a is done and before b begins, so b has moved from row 1 to row
    // 2 when its first mark is set. A row number fixed at the start of the batch would mark the
    // wrong document.
    Export();
    EXPECT_TRUE(Saw("row 2 Converting"));
    EXPECT_TRUE(Saw("row 2 Done"));
    EXPECT_FALSE(Saw("row 1 Converting"));
}

TEST_F(ExportDlgTest, FailedRowsGiveTheirReasonAndStayUntilTheNextExport) {
    WritePdf(m_tmp / "good.pdf");
    ASSERT_TRUE(WriteFile(m_tmp / "junk.pdf", "not a PDF"));
    OpenDialog({m_tmp / "good.pdf", m_tmp / "junk.pdf", m_tmp / "missing.pdf"}, m_out);
    Export();
    EXPECT_TRUE(Saw("row 0 Done"));
    EXPECT_TRUE(Saw("row 1 Failed: damaged"));
    EXPECT_EQ(Statuses(),
              (std::vector<std::string>{"", "Failed: damaged", "Failed: cannot be opened"}));
    // The tooltip has the path and the whole account; a good row's has its path only.
    const std::string junkTip = m_pDlg->m_listFiles.GetItemToolTip(1).str();
    EXPECT_EQ(junkTip.rfind(m_tmp / "junk.pdf" + "\n\nFailed: damaged\nThe document is not a PDF", 0),
              0u)
        << junkTip;
    EXPECT_NE(junkTip.find("No image written."), std::string::npos) << junkTip;
    EXPECT_EQ(m_pDlg->m_listFiles.GetItemToolTip(0), (m_tmp / "good.pdf").c_str());
    // The folder still opens, and the title keeps the count until the next Export.
    EXPECT_EQ(Opened().size(), 1u);
    EXPECT_EQ(Title(), "Folinex - 1 exported, 2 failed");

    // The next Export clears the marks and their tooltips before its batch begins.
    WritePdf(m_tmp / "missing.pdf");
    m_events.clear();
    Export();
    ASSERT_GE(m_events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(m_events.begin(), m_events.begin() + 3),
              (std::vector<std::string>{"row 1 ", "row 2 ", "total range 0..3"}));
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", "Failed: damaged", ""}));
    EXPECT_EQ(m_pDlg->m_listFiles.GetItemToolTip(2), (m_tmp / "missing.pdf").c_str());
    EXPECT_EQ(Title(), "Folinex - 2 exported, 1 failed");

    // All well: the title is the program's name alone.
    m_pDlg->m_listFiles.DeleteAllItems();
    AddFileToList(m_pDlg->m_listFiles, (m_tmp / "missing.pdf").c_str());
    AddFileToList(m_pDlg->m_listFiles, (m_tmp / "good.pdf").c_str());
    Export();
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Title(), "Folinex");
}

// 65537 is one more than 16 bits can count, so a range cut to 16 bits would read 0..1. The paths
// name files that do not exist: the roots are prepared without opening them, and Abort comes with
// the first range message, before a document is begun.
TEST_F(ExportDlgTest, TotalBarKeepsItsRangeBeyondSixteenBits) {
    const int count = 65537;
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(m_tmp / ("doc" + std::to_string(i) + ".pdf"));
    OpenDialog(paths, m_out);
    m_onEvent = [this](const std::string& event) {
        if (event.rfind("total range", 0) == 0)
            ClickAbort();
    };
    Export();
    EXPECT_TRUE(Saw("total range 0..65537"));
    EXPECT_EQ(m_pDlg->m_arrDstRoots.GetSize(), count);
    EXPECT_TRUE(IsIdle());
}

// The hook makes the start of the thread fail after the checks have passed and the jobs are
// prepared. The dialog must then undo its switch to the running state itself, as there is no
// worker to report an end.
TEST_F(ExportDlgTest, WorkerThatCannotStartReturnsToIdle) {
    WritePdf(m_tmp / "a.pdf");
    OpenDialog({m_tmp / "a.pdf"}, m_out);
    AfxSetThreadStartHook([] { return false; });
    Export();
    EXPECT_EQ(m_boxes, std::vector<std::string>{"The conversion could not be started."});
    EXPECT_TRUE(IsIdle());
    EXPECT_TRUE(m_pDlg->GetMenu() != nullptr);
    EXPECT_TRUE(ListFolder(m_out).empty());
    EXPECT_TRUE(Opened().empty());
    // Export works again once threads can start.
    AfxSetThreadStartHook(nullptr);
    m_boxes.clear();
    Export();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(Exists(m_out + "/a-000.ppm"));
}

TEST_F(ExportDlgTest, ClosingDuringABatchStopsAndWaitsForTheWorker) {
    // Many pages keep the first document busy while the close is handled.
    WritePdf(m_tmp / "a.pdf", 40);
    WritePdf(m_tmp / "b.pdf");
    CDodUzUzeDlg dlg;
    dlg.m_strExportProgram = FOLINEX_EXPORT_TOOL;
    bool bVisibleWhenDone = false;
    bool bAbortEnabledWhenStopping = true;
    int closes = 0;
    m_onEvent = [&](const std::string& event) {
        // As Abort does: the row says so and Abort is disabled before the wait begins.
        if (event == "row 0 Stopping...")
            bAbortEnabledWhenStopping = dlg.GetDlgItem(IDC_BTN_ABORT)->IsWindowEnabled();
        if (event == "row 0 Converting" || event == "row 0 Stopping...") {
            // A close box press, and a second one while the dialog waits.
            dlg.PostMessage(WM_CLOSE);
            ++closes;
        }
        // The document stops inside (Aborted) or has just ended (Done), as the close comes.
        if (event == "row 0 Aborted" || event == "row 0 Done")
            bVisibleWhenDone = dlg.IsWindowVisible();
    };
    AfxSetModalDialogHook([&](CDialog* pDialog) {
        if (pDialog != &dlg)
            return;
        for (const std::string& path : {m_tmp / "a.pdf", m_tmp / "b.pdf"})
            dlg.m_listFiles.InsertItem(dlg.m_listFiles.GetItemCount(), path.c_str());
        dlg.m_editOutput.SetWindowText(m_out.c_str());
        dlg.GetDlgItem(IDOK)->SendMessage(BM_CLICK);
    });
    const INT_PTR result = dlg.DoModal();
    AfxSetModalDialogHook(nullptr);

    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(AfxGetRunningThreadCount(), 0); // the worker did not outlive the dialog
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(Saw("row 0 Stopping..."));
    EXPECT_FALSE(bAbortEnabledWhenStopping);
    EXPECT_TRUE(bVisibleWhenDone);
    EXPECT_FALSE(Saw("row 1 Converting"));
    EXPECT_TRUE(Opened().empty()); // nothing opens behind a closing dialog
    EXPECT_EQ(g_bKeepConverting, 0);
}

struct LongPageCase {
    const char* reason;
    bool bClose; // the close box, else Abort
};

void PrintTo(const LongPageCase& c, std::ostream* os) {
    *os << c.reason;
}

class StopInsideALongPage : public ExportDlgTest,
                            public testing::WithParamInterface<LongPageCase> {};

TEST_P(StopInsideALongPage, EndsTheDocumentThereAsAborted) {
    const LongPageCase& c = GetParam();
    WriteNestedFormsPdf(m_tmp / "long.pdf", 9); // hours of drawing between its two images
    OpenDialog({m_tmp / "long.pdf"}, m_out);
    // Image A in place means the worker is inside the page, in its long drawing: the stop is
    // asked then. A stop that acts there ends the batch at once; one that waited for the page
    // would keep it for hours, so a watchdog of four minutes ends such a broken run.
    bool bAsked = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << c.reason << ": the worker is still inside the page";
        std::fflush(nullptr);
        std::_Exit(1); // the worker cannot be ended from here
    });
    ExportActingOnceWritten("long-000.ppm", [&] {
        bAsked = true;
        watchdog.start(4 * 60 * 1000);
        if (c.bClose)
            m_pDlg->SendMessage(WM_CLOSE);
        else
            ClickAbort();
    });
    watchdog.stop();
    EXPECT_TRUE(bAsked) << c.reason;
    EXPECT_TRUE(Saw("row 0 Stopping...")) << c.reason;
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Aborted"}) << c.reason;
    EXPECT_EQ(ListFolder(m_out), std::vector<std::string>{"long-000.ppm"}) << c.reason;
    const std::string tip = m_pDlg->m_listFiles.GetItemToolTip(0).str();
    EXPECT_NE(tip.find("Stopped on request."), std::string::npos) << tip;
    EXPECT_EQ(AfxGetRunningThreadCount(), 0);
    if (c.bClose) {
        EXPECT_FALSE(m_pDlg->IsWindowVisible()) << "the close went on once the worker ended";
    } else {
        EXPECT_EQ(Title(), "Folinex - 1 aborted");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StopInsideALongPage,
                         testing::Values(LongPageCase{"Abort", false},
                                         LongPageCase{"closing the window", true}));

} // namespace
