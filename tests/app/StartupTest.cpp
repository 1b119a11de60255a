// The command line and start-up: which command lines open the dialog, what a failed start-up
// check reports, and the Linux forms of options and paths.
#include "AfxSeams.h"
#include "CDodUzUzeApp.h"
#include "ChildProcess.h"
#include "CDodUzUzeDlg.h"
#include "SettingsStore.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Holds argv for the layer's command line (it keeps the pointers).
class Args {
public:
    explicit Args(std::vector<std::string> args) : m_args(std::move(args)) {
        m_args.insert(m_args.begin(), "folinex");
        // Pointers are taken only now, when the strings have reached their final place: insert
        // moves them, and a short string may keep its characters inside the object.
        for (std::string& a : m_args)
            m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(m_args.size()); }
    char** argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_args;
    // Points into m_args, so that vector must not change after the constructor. The closing null
    // is not counted by argc().
    std::vector<char*> m_argv;
};

CCustomCommandLineInfo Parse(const std::vector<std::string>& args) {
    Args a(args);
    AfxSetCommandLine(a.argc(), a.argv());
    CCustomCommandLineInfo info;
    theApp.ParseCommandLine(info);
    // Taken back before a is destroyed, as the layer would otherwise keep pointers to dead
    // strings.
    AfxSetCommandLine(0, nullptr);
    return info;
}

// Each row runs the parser on its own command line and lists the expected fields; why is printed
// when a row fails. An odd count of option tokens leaves the fields empty, even for pairs that
// were complete: -i /a/b.pdf -o sets no input.
TEST(CommandLine, OptionPairsAreReadOnceTheLastTokenArrives) {
    struct Case {
        std::vector<std::string> args;
        const char* input;
        const char* output;
        const char* format;
        bool csd;
        const char* why;
    } cases[] = {
        {{}, "", "", "", false, "no arguments"},
        {{"-i"}, "", "", "", false, "one token: odd, ignored"},
        {{"-i", "/a/b.pdf", "-o"}, "", "", "", false, "three tokens: odd, ignored whole"},
        {{"-i", "/a/b.pdf"}, "/a/b.pdf", "", "", false, "absolute path kept with its slash"},
        {{"i", "/a/b.pdf"}, "/a/b.pdf", "", "", false, "no marker: the same option"},
        {{"/i", "/a/b.pdf"}, "", "", "", false, "a leading slash is no option marker on Linux"},
        {{"-I", "/a/b.pdf"}, "", "", "", false, "option names are case-sensitive"},
        {{"-i", "/A/Report.PDF"}, "/A/Report.PDF", "", "", false, "the input keeps its case"},
        {{"-o", "/out"}, "", "/out/", "", false, "output gets a trailing separator"},
        {{"-o", "/out/"}, "", "/out/", "", false, "but only one"},
        {{"-f", "GIF", "-csd", "1"}, "", "", "GIF", true, "csd is true for 1"},
        {{"-csd", "true"}, "", "", "", false, "and only for 1"},
        {{"-i", "/x.pdf", "-i", "/y.pdf"}, "/y.pdf", "", "", false, "a later pair replaces"},
        {{"-zz", "1", "-f", "JPEG"}, "", "", "JPEG", false, "unknown names skip their value"},
        {{"-i", "-/x.pdf"}, "/x.pdf", "", "", false, "a value loses one leading dash"},
    };
    for (const Case& c : cases) {
        CCustomCommandLineInfo info = Parse(c.args);
        EXPECT_EQ(info.m_strInput, c.input) << c.why;
        EXPECT_EQ(info.m_strOutput, c.output) << c.why;
        EXPECT_EQ(info.m_strFormat, c.format) << c.why;
        EXPECT_EQ(info.m_bCsd, c.csd) << c.why;
        // The raw tokens are all kept, also those that set no field; the program name is not among
        // them.
        EXPECT_EQ(info.m_arrParams.GetSize(), static_cast<INT_PTR>(c.args.size())) << c.why;
    }
    CCustomCommandLineInfo info =
        Parse({"-w", "5", "-h", "6", "-apn", "a", "-pfn", "p", "-qlt", "9"});
    EXPECT_EQ(info.m_strWidth, "5");
    EXPECT_EQ(info.m_strHeight, "6");
    EXPECT_EQ(info.m_strApn, "a");
    EXPECT_EQ(info.m_strPfn, "p");
    EXPECT_EQ(info.m_strQlt, "9");
}

// Copies the paths into a standard vector, in list order, so that one EXPECT_EQ compares count,
// order and text and prints both sides.
std::vector<std::string> PathsOf(const CCustomCommandLineInfo& info) {
    std::vector<std::string> paths;
    for (INT_PTR k = 0; k < info.m_arrPaths.GetSize(); ++k)
        paths.push_back(info.m_arrPaths[k].GetString());
    return paths;
}

// A bare path is a token where an option name would stand that neither has the option marker
// nor is one of the nine names; it takes no value, and the pairs around it keep their meaning.
TEST(CommandLine, BarePathsStandBetweenTheOptionPairs) {
    using Paths = std::vector<std::string>;
    // How a row reads: in /d/a.pdf -i /x /d/b.pdf the first token stands where a name could and is
    // a path, -i takes /x as its value, and /d/b.pdf stands in a name's place again. In -i
    // /a/b.pdf -o the last name lacks a value, so no option is set, and /a/b.pdf does not become a
    // path either.
    struct Case {
        std::vector<std::string> args;
        Paths paths;
        const char* input;
        const char* format;
        const char* why;
    } cases[] = {
        {{"/d/a.pdf", "/d/b.pdf"}, {"/d/a.pdf", "/d/b.pdf"}, "", "", "a file manager's Open With"},
        {{"a.pdf"}, {"a.pdf"}, "", "", "one relative path"},
        {{"/d/a.pdf", "-i", "/x", "/d/b.pdf"},
         {"/d/a.pdf", "/d/b.pdf"},
         "/x",
         "",
         "paths before and after a pair"},
        {{"-i", "/x", "-f", "GIF", "/d"}, {"/d"}, "/x", "GIF", "a folder after two pairs"},
        {{"/d/a.pdf", "-i"},
         {"/d/a.pdf"},
         "",
         "",
         "a name without value: no option, the path stays"},
        {{"-i", "/a/b.pdf", "-o"}, {}, "", "", "a value is never a bare path"},
        {{"-i", "/x.pdf", "i", "/y.pdf", "/z.pdf"},
         {"/z.pdf"},
         "/y.pdf",
         "",
         "a known name without marker is still an option"},
        {{"-zz", "/d/a.pdf", "/d/b.pdf"},
         {"/d/b.pdf"},
         "",
         "",
         "an unknown name with the marker takes its value"},
        {{"/i", "/no/such.pdf"},
         {"/i", "/no/such.pdf"},
         "",
         "",
         "a leading slash is a path, not an option"},
        {{"-i", "-/x.pdf", "-f", "i"}, {}, "/x.pdf", "i", "values keep their place"},
        {{"--help", "/d/a.pdf"}, {}, "", "", "--help with more: an unknown option with its value"},
    };
    for (const Case& c : cases) {
        CCustomCommandLineInfo info = Parse(c.args);
        EXPECT_EQ(PathsOf(info), c.paths) << c.why;
        EXPECT_EQ(info.m_strInput, c.input) << c.why;
        EXPECT_EQ(info.m_strFormat, c.format) << c.why;
        EXPECT_FALSE(info.m_bShowHelp || info.m_bShowVersion) << c.why;
    }
}

TEST(CommandLine, HelpAndVersionOnlyAlone) {
    struct Case {
        std::vector<std::string> args;
        bool help, version;
        const char* why;
    } cases[] = {
        {{"--help"}, true, false, "help"},
        {{"--version"}, false, true, "version"},
        {{"-help"}, false, false, "one dash: the option -help"},
        {{"help"}, false, false, "no dash: a path"},
        {{"--Help"}, false, false, "letter case counts"},
        {{"--help", "--version"}, false, false, "not alone: a pair"},
        {{"-i", "--help"}, false, false, "a value"},
    };
    for (const Case& c : cases) {
        CCustomCommandLineInfo info = Parse(c.args);
        // Both flags are compared in each row, so a spelling that sets the wrong one, or one too
        // many, fails as well.
        EXPECT_EQ(info.m_bShowHelp, c.help) << c.why;
        EXPECT_EQ(info.m_bShowVersion, c.version) << c.why;
    }
}

TEST(CommandLine, RelativePathsAreTakenFromTheCurrentFolder) {
    // The current folder is passed as an argument, so the rows need no particular working folder.
    // In ./docs/../a.pdf the dot falls away and docs is cancelled by the two dots, which leaves
    // /home/u/a.pdf. A path that names a folder by a closing slash, by . or by .. ends in a slash
    // afterwards.
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"a.pdf", "/home/u/a.pdf"},
        {"./docs/../a.pdf", "/home/u/a.pdf"},
        {"docs/", "/home/u/docs/"},
        {".", "/home/u/"},
        {"..", "/home/"},
        {"/abs//x/./y.pdf", "/abs/x/y.pdf"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbsoluteCommandLinePath(c.path, "/home/u"), c.expected) << c.path;
    // The root already ends in a slash; joining must not make it //a.pdf.
    EXPECT_EQ(AbsoluteCommandLinePath("a.pdf", "/"), "/a.pdf");
}

// Runs the application's start-up in this process with a temporary folder for its settings and
// input. A hook takes the user's place: it notes what the dialog shows and ends it, so
// InitInstance returns and a test can compare.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxEnsureGuiApplication(); // before any test command line: Qt keeps its argv
        // A settings path in the temporary folder keeps the tests away from the user's own
        // settings and gives each test a fresh start.
        g_strSettingsPath = (m_dir / "settings.ini").c_str();
        m_pdf = m_dir / "Report.PDF";
        ASSERT_TRUE(WriteFile(m_pdf, "%PDF-1.4\n"));
        // The lambda holds this, so TearDown has to remove the hook before the fixture goes away.
        AfxSetModalDialogHook([this](CDialog* dlg) {
            ++m_opened;
            m_mainWasSet = AfxGetMainWnd() == dlg;
            CString width;
            dlg->GetDlgItem(IDC_EDIT_WIDTH)->GetWindowText(width);
            m_width = width.GetString();
            // The cast relies on start-up opening no other kind of modal dialog.
            CListCtrl& list = static_cast<CDodUzUzeDlg*>(dlg)->m_listFiles;
            // A test may start up several times; without this the rows of one run would pile up on
            // the next.
            m_rows.clear();
            for (int i = 0; i < list.GetItemCount(); ++i)
                m_rows.push_back(list.GetItemText(i, 0).GetString());
            dlg->EndDialog(IDCANCEL);
        });
    }
    void TearDown() override {
        AfxSetModalDialogHook(nullptr);
        AfxSetCommandLine(0, nullptr);
    }

    // Runs start-up with args; returns the exit status and what went to standard error.
    int Start(const std::vector<std::string>& args, std::string* err) {
        Args a(args);
        AfxSetCommandLine(a.argc(), a.argv());
        // Counted per run, so that 1 afterwards means exactly one dialog in this start-up.
        m_opened = 0;
        testing::internal::CaptureStderr();
        // FALSE is expected in every case, dialog or not: in MFC it means that no message loop is
        // to follow. Whether the start-up check failed shows in the status from ExitInstance
        // instead.
        EXPECT_EQ(theApp.InitInstance(), FALSE);
        *err = testing::internal::GetCapturedStderr();
        return theApp.ExitInstance();
    }

    TempDir m_dir;
    std::string m_pdf;
    int m_opened = 0;
    bool m_mainWasSet = false;
    std::vector<std::string> m_rows; // the list's rows when the dialog was shown, top first
    std::string m_width;             // the width field when the dialog was shown
};

TEST_F(StartupTest, WhichCommandLinesOpenTheDialog) {
    std::string dir = m_dir.path();
    // diagnostic is the whole text expected on standard error, empty where the dialog opens. The
    // row with the bare name Report.PDF counts on the tests not running inside m_dir, where that
    // file exists.
    struct Case {
        std::vector<std::string> args;
        bool opens;
        const char* diagnostic;
        const char* why;
    } cases[] = {
        {{}, true, "", "no arguments"},
        {{"anything"}, true, "", "one token"},
        {{"-i", "/no/such.pdf", "-o"}, true, "", "odd count: no check"},
        {{"-i", m_pdf}, true, "", "existing writable input: output and format default"},
        {{"-i", "/no/such.pdf"}, false, "Invalid input file or path.\n", "missing input"},
        {{"-i", "Report.PDF"}, false, "Invalid input file or path.\n", "bare name, not here"},
        {{"-i", m_pdf, "-o", "/no/such/folder"}, false, "Invalid output path.\n", "missing output"},
        {{"-i", m_pdf, "-o", dir}, true, "", "output without separator tested with one"},
        {{"-i", m_pdf, "-f", "jpeg"}, false, "Invalid output format.\n", "format case-sensitive"},
        {{"-i", m_pdf, "-f", "GIF"}, true, "", "a listed format"},
        {{"-i", m_pdf, "-f", "PNG 8 Bit (Gray)"}, true, "", "names with spaces"},
        {{"/i", "/no/such.pdf"}, true, "", "slash form is not an option on Linux"},
        {{"i", "/no/such.pdf"}, false, "Invalid input file or path.\n", "no marker: checked"},
        {{"-I", "/no/such.pdf"}, true, "", "upper-case name not recognised"},
        {{"-w", "5", "-h", "6", "-csd", "1", "-qlt", "9"}, true, "", "no input: no check"},
        {{"-i", "/no/such.pdf", "-i", m_pdf}, true, "", "only the last input is tested"},
        {{"-i", m_pdf, "-i", "/no/such.pdf"}, false, "Invalid input file or path.\n", "last wins"},
        {{"-i", dir + "/"}, true, "", "a folder may be the input"},
    };
    for (const Case& c : cases) {
        std::string err;
        int status = Start(c.args, &err);
        EXPECT_EQ(m_opened, c.opens ? 1 : 0) << c.why;
        EXPECT_EQ(err, c.diagnostic) << c.why;
        EXPECT_EQ(status, c.opens ? 0 : 1) << c.why;
        if (c.opens) {
            EXPECT_TRUE(m_mainWasSet) << c.why;
        }
        EXPECT_EQ(AfxGetMainWnd(), nullptr) << "cleared when the dialog is gone";
    }
}

// Bare paths reach the list as Add Files and Add Folder would add them: one call per path in the
// order given, each new row on top; a folder by its *.pdf entries.
TEST_F(StartupTest, BarePathsFillTheListAndOptionsKeepTheirCheck) {
    std::string dir = m_dir.path();
    std::string a = m_dir / "a.pdf", b = m_dir / "b.pdf", folder = m_dir / "folder";
    std::string inFolder = folder + "/c.PDF", text = m_dir / "notes.txt";
    // notes.txt gets the same PDF content, so leaving it out of the list can only be due to its
    // name.
    for (const std::string& file : {a, b, text})
        ASSERT_TRUE(WriteFile(file, "%PDF-1.4\n"));
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_TRUE(WriteFile(inFolder, "%PDF-1.4\n"));
    // A folder whose name matches *.pdf. Given as a path, it is searched as a folder and, being
    // empty, adds no row; it must not be listed as a file either.
    ASSERT_EQ(mkdir((m_dir / "sub.pdf").c_str(), 0777), 0);
    using Rows = std::vector<std::string>;
    // rows are top first, so for a then b the expected list is b, a. Where the dialog stays
    // closed, the list is empty.
    struct Case {
        std::vector<std::string> args;
        bool opens;
        Rows rows;
        const char* why;
    } cases[] = {
        {{a, b}, true, {b, a}, "two files: the last given on top, as Add Files shows them"},
        {{folder}, true, {inFolder}, "a folder adds its PDF entries"},
        {{"a.pdf", "./folder"}, true, {inFolder, a}, "relative to the current folder"},
        {{a, m_dir / "missing.pdf", text, m_dir / "sub.pdf"},
         true,
         {a},
         "missing files and other files are left out; a folder named *.pdf is a folder"},
        {{a, a}, true, {a}, "listed once"},
        {{"-i", m_pdf, b}, true, {b}, "a passed check, then the list"},
        {{a, "-i", "/no/such.pdf"}, false, {}, "a failed check still ends start-up"},
        {{b, "-i"}, true, {b}, "a name without value: options ignored, the path is listed"},
        {{"-i", a, "-o"}, true, {}, "odd pairs: the input is a value, not a bare path"},
    };
    char saved[PATH_MAX];
    // The current folder belongs to the whole process; it is kept here and restored at the end so
    // that later tests find their own.
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // Makes a.pdf and ./folder resolve to the same strings as a and inFolder, without a ./ left
    // inside.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (const Case& c : cases) {
        std::string err;
        // When no dialog opens the hook does not run, so rows from the case before would remain
        // and the failed check would seem to have filled the list.
        m_rows.clear();
        int status = Start(c.args, &err);
        EXPECT_EQ(m_opened, c.opens ? 1 : 0) << c.why;
        EXPECT_EQ(status, c.opens ? 0 : 1) << c.why << ": " << err;
        EXPECT_EQ(m_rows, c.rows) << c.why;
    }
    ASSERT_EQ(chdir(saved), 0);
}

// A settings file that starts with a UTF-8 byte-order mark is read; a FIFO in its place is not
// waited on (start-up would hang) but read as no settings.
TEST_F(StartupTest, TheSettingsFileMayStartWithAByteOrderMarkOrBeAFifo) {
    std::string settings = g_strSettingsPath.GetString(), err;
    // 320 differs from the default of 600 tested below, so the width can only come from this file.
    // The bracket ends the last hex escape, as it is no hex digit.
    ASSERT_TRUE(WriteFile(settings, "\xEF\xBB\xBF[Settings]\nWidth=320\n"));
    EXPECT_EQ(Start({}, &err), 0);
    EXPECT_EQ(m_width, "320");
    // rfind with position 0 looks at the start only, so this tests for a prefix; further keys may
    // follow it.
    EXPECT_EQ(ReadFile(settings).rfind("\xEF\xBB\xBF[Settings]\nWidth=320\n", 0), 0u)
        << "the dialog's own writes keep the mark and the section";

    ASSERT_EQ(unlink(settings.c_str()), 0);
    // The name had to be free first, as mkfifo fails on an existing one. No writer opens the FIFO
    // in this test, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(mkfifo(settings.c_str(), 0666), 0);
    EXPECT_EQ(Start({}, &err), 0);
    EXPECT_EQ(m_opened, 1);
    EXPECT_EQ(m_width, "600") << "the default";
}

TEST_F(StartupTest, HelpAndVersionPrintWithoutTheDialog) {
    for (const char* arg : {"--help", "--version"}) {
        Args a({arg});
        AfxSetCommandLine(a.argc(), a.argv());
        m_opened = 0;
        // Start is not used here, since it captures standard error and these texts go to standard
        // output.
        testing::internal::CaptureStdout();
        EXPECT_EQ(theApp.InitInstance(), FALSE);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(theApp.ExitInstance(), 0) << arg;
        EXPECT_EQ(m_opened, 0) << arg;
        EXPECT_EQ(out, std::string(arg) == "--help" ? g_szHelpText : g_szVersionText) << arg;
    }
    std::string help = g_szHelpText;
    EXPECT_EQ(help.rfind("Usage: folinex ", 0), 0u);
    EXPECT_NE(help.find("folinex-export"), std::string::npos) << "names the batch tool";
    // The literals join at compile time, so FOLINEX_VERSION must be a string literal; the closing
    // newline is part of the text.
    EXPECT_EQ(std::string(g_szVersionText), "folinex " FOLINEX_VERSION "\n");
}

TEST_F(StartupTest, AReadOnlyInputFailsTheCheck) {
    std::string readOnly = m_dir / "readonly.pdf";
    ASSERT_TRUE(WriteFile(readOnly, "%PDF-1.4\n"));
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    std::string writable = m_dir / "writable.pdf";
    ASSERT_TRUE(WriteFile(writable, "%PDF-1.4\n"));
    // 0666 rather than the owner's bits alone: the check runs as another user, who needs the write
    // bit for others.
    ASSERT_EQ(chmod(writable.c_str(), 0666), 0);
    // As root the access test passes anyway: the check runs as an unprivileged user, who can
    // reach the folder (the writable file passes) but not write the read-only file.
    int rc = RunAsUnprivileged([&] {
        CCustomCommandLineInfo ro, rw;
        ro.m_strInput = readOnly.c_str();
        rw.m_strInput = writable.c_str();
        bool refused = CheckStartupOptions(ro) == "Invalid input file or path.\n";
        bool passed = CheckStartupOptions(rw).IsEmpty();
        // Both results travel in the return code, 0 only when the read-only input is refused and
        // the writable one accepted. The second keeps an unreachable folder from looking like a
        // correct refusal.
        return refused && passed ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(StartupTest, CheckDefaultsTheOutputAndFormat) {
    CCustomCommandLineInfo info;
    // Only the input is given. CheckStartupOptions changes info itself: the missing output becomes
    // the input's folder with a closing slash, the missing format JPEG.
    info.m_strInput = m_pdf.c_str();
    EXPECT_EQ(CheckStartupOptions(info), "");
    EXPECT_EQ(info.m_strOutput, (m_dir.path() + "/").c_str());
    EXPECT_EQ(info.m_strFormat, "JPEG");
}

// The real executable, with a platform that cannot start: a failed check, help and the version
// must need no GUI (Qt would abort on the missing platform).
TEST(StartupProcess, AFailedCheckHelpAndVersionNeedNoGui) {
    // out and err are compared in full, so a stray message from Qt on standard error would fail a
    // row just as a wrong status would.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"-i", "/no/such/file.pdf"}, 1, "", "Invalid input file or path.\n"},
        {{"-i", "/", "-o", "/", "-f", "bmp 24 bit"}, 1, "", "Invalid output format.\n"},
        {{"--help"}, 0, g_szHelpText, ""},
        {{"--version"}, 0, g_szVersionText, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{FOLINEX_EXE};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<std::string> env{"QT_QPA_PLATFORM=no-such-platform"};
        ChildRun run = RunChild(args, "", &env);
        EXPECT_EQ(run.status, c.status) << c.args[0];
        EXPECT_EQ(run.out, c.out) << c.args[0];
        EXPECT_EQ(run.err, c.err) << c.args[0];
    }
}

// Help that cannot be written is a failure, not a silent success.
TEST(StartupProcess, HelpToAFullDiskExitsWithOne) {
    int status = 0;
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opening /dev/full succeeds, but writes to it fail with ENOSPC as on a full disk. Buffered
    // output may meet that error only when it is flushed, so the exit status has to take the flush
    // into account.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    // posix_spawn wants writable char pointers; these named strings supply them and stay alive
    // through the call.
    std::string exe = FOLINEX_EXE, arg = "--help", platform = "QT_QPA_PLATFORM=no-such-platform";
    std::vector<char*> argv{exe.data(), arg.data(), nullptr}, env{platform.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, FOLINEX_EXE, &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code means something only after a normal end; a child killed by a signal, as by an
    // abort in Qt, stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
