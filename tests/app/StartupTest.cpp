// The command line and start-up: which command lines open the dialog, what a failed start-up
// check reports, and the Linux forms of options and paths.
#include "AfxSeams.h"
#include "CDodUzUzeApp.h"
#include "ChildProcess.h"
#include "SettingsStore.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Holds argv for the layer's command line (it keeps the pointers).
class Args {
public:
    explicit Args(std::vector<std::string> args) : m_args(std::move(args)) {
        m_args.insert(m_args.begin(), "folinex");
        for (std::string& a : m_args)
            m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(m_args.size()); }
    char** argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
};

CCustomCommandLineInfo Parse(const std::vector<std::string>& args) {
    Args a(args);
    AfxSetCommandLine(a.argc(), a.argv());
    CCustomCommandLineInfo info;
    theApp.ParseCommandLine(info);
    AfxSetCommandLine(0, nullptr);
    return info;
}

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

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxEnsureGuiApplication(); // before any test command line: Qt keeps its argv
        g_strSettingsPath = (m_dir / "settings.ini").c_str();
        m_pdf = m_dir / "Report.PDF";
        ASSERT_TRUE(WriteFile(m_pdf, "%PDF-1.4\n"));
        AfxSetModalDialogHook([this](CDialog* dlg) {
            ++m_opened;
            m_mainWasSet = AfxGetMainWnd() == dlg;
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
        m_opened = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(theApp.InitInstance(), FALSE);
        *err = testing::internal::GetCapturedStderr();
        return theApp.ExitInstance();
    }

    TempDir m_dir;
    std::string m_pdf;
    int m_opened = 0;
    bool m_mainWasSet = false;
};

TEST_F(StartupTest, WhichCommandLinesOpenTheDialog) {
    std::string dir = m_dir.path();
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

TEST_F(StartupTest, AReadOnlyInputFailsTheCheck) {
    std::string readOnly = m_dir / "readonly.pdf";
    ASSERT_TRUE(WriteFile(readOnly, "%PDF-1.4\n"));
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    std::string writable = m_dir / "writable.pdf";
    ASSERT_TRUE(WriteFile(writable, "%PDF-1.4\n"));
    ASSERT_EQ(chmod(writable.c_str(), 0666), 0);
    // As root the access test passes anyway: the check runs as an unprivileged user, who can
    // reach the folder (the writable file passes) but not write the read-only file.
    int rc = RunAsUnprivileged([&] {
        CCustomCommandLineInfo ro, rw;
        ro.m_strInput = readOnly.c_str();
        rw.m_strInput = writable.c_str();
        bool refused = CheckStartupOptions(ro) == "Invalid input file or path.\n";
        bool passed = CheckStartupOptions(rw).IsEmpty();
        return refused && passed ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(StartupTest, CheckDefaultsTheOutputAndFormat) {
    CCustomCommandLineInfo info;
    info.m_strInput = m_pdf.c_str();
    EXPECT_EQ(CheckStartupOptions(info), "");
    EXPECT_EQ(info.m_strOutput, (m_dir.path() + "/").c_str());
    EXPECT_EQ(info.m_strFormat, "JPEG");
}

// The real executable, with a platform that cannot start: a failed check must need no GUI.
TEST(StartupProcess, AFailedCheckPrintsItsDiagnosticAndExitsWithOne) {
    struct Case {
        std::vector<std::string> args;
        std::string diagnostic;
    } cases[] = {
        {{"-i", "/no/such/file.pdf"}, "Invalid input file or path.\n"},
        {{"-i", "/", "-o", "/", "-f", "bmp 24 bit"}, "Invalid output format.\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{FOLINEX_EXE};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<std::string> env{"QT_QPA_PLATFORM=no-such-platform"};
        ChildRun run = RunChild(args, "", &env);
        EXPECT_EQ(run.status, 1) << c.diagnostic;
        EXPECT_EQ(run.err, c.diagnostic);
    }
}

} // namespace
