// The headless batch command line: usage, inputs (files and folders), output roots with the
// collision rule, status lines, progress on a terminal, and exit statuses.
#include "BatchCommandLine.h"

#include "SimplePdf.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The status starts at -1, a value no test here expects, so a run that set nothing could not pass
// for a finished one.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command line in the test's own process. The arguments become a C-style argv with the
// program name in front, and the two string streams collect what the tool writes as its output and
// error text. bTerminal is passed in rather than detected, so a test can ask for terminal
// behaviour without having a terminal.
ToolRun RunTool(std::vector<std::string> args, bool bTerminal = false) {
    args.insert(args.begin(), "folinex-export");
    // The pointers refer into the strings of args, so they are taken after the insert above, which
    // may move those strings, and args must not change again before the call. No null pointer ends
    // the array; the count is passed instead.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    ToolRun run;
    // The export core announces pages on standard output; keep that out of the test's log.
    testing::internal::CaptureStdout();
    run.status =
        RunBatchCommandLine(static_cast<int>(argv.size()), argv.data(), out, err, bTerminal);
    // Ends the capture started above and drops the text. Each capture has to be ended before the
    // next RunTool call can start its own.
    testing::internal::GetCapturedStdout();
    run.out = out.str();
    run.err = err.str();
    return run;
}

// In args the words "A" and "OUT" are placeholders for a document and an output folder. The rows
// are built before a temporary folder exists, so the test fills in the real paths.
struct UsageCase {
    const char* reason;
    std::vector<std::string> args;
    const char* errPart;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's reason instead
// of the raw bytes of the struct.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.reason;
}

class UsageTable : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageTable, BadUsageExitsWithTwoAndExportsNothing) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf");
    std::vector<std::string> args;
    // For example {"-o", "OUT", "--subfolders"} becomes -o, the path of "out" in the temporary
    // folder, and --subfolders. Words other than the two placeholders pass through as they are.
    for (const std::string& a : GetParam().args)
        args.push_back(a == "A" ? tmp / "a.pdf" : a == "OUT" ? tmp / "out" : a);
    ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2) << GetParam().reason;
    EXPECT_NE(run.err.find(GetParam().errPart), std::string::npos) << GetParam().reason << run.err;
    EXPECT_NE(run.err.find("Try 'folinex-export --help'."), std::string::npos) << GetParam().reason;
    // The folder still holds just the document, so neither an image nor the "out" folder was made
    // before the usage error was found.
    EXPECT_EQ(ListFolder(tmp.path()), std::vector<std::string>{"a.pdf"}) << GetParam().reason;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UsageTable,
    testing::Values(UsageCase{"no input", {}, "no INPUT"},
                    UsageCase{"options but no input", {"-o", "OUT", "--subfolders"}, "no INPUT"},
                    UsageCase{"-o without value", {"A", "-o"}, "-o needs a value"},
                    UsageCase{"empty -o would mean /", {"-o", "", "A"}, "non-empty"},
                    UsageCase{"unknown option", {"--bogus", "A"}, "unknown option --bogus"},
                    UsageCase{"only --quiet", {"--quiet"}, "no INPUT"}));

TEST(BatchCommandLine, HelpGoesToStandardOutput) {
    ToolRun run = RunTool({"--help"});
    EXPECT_EQ(run.status, 0);
    // Comparing with position 0 demands that the usage line opens the output; a text that is
    // missing altogether gives npos and fails too.
    EXPECT_EQ(
        run.out.find("Usage: folinex-export [--quiet] [-o OUTPUT_FOLDER] [--subfolders] INPUT..."),
        0u);
    EXPECT_EQ(run.err, "");
}

TEST(BatchCommandLine, FilesAndFoldersWithTheCollisionRule) {
    TempDir tmp;
    ASSERT_EQ(mkdir((tmp / "in1").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tmp / "in2").c_str(), 0755), 0);
    WritePdf(tmp / "in1/report.pdf");
    // Two pages, so this document gives two images, -000 and -001, while the others give one each.
    WritePdf(tmp / "in2/report.pdf", 2);
    WritePdf(tmp / "in2/B.PDF");
    ASSERT_TRUE(WriteFile(tmp / "in2/notes.txt", "x"));
    const std::string out = tmp / "out"; // one missing level is created

    ToolRun run = RunTool({"-o", out, tmp / "in1/report.pdf", tmp / "in2"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The folder's entries come sorted: B.PDF before report.pdf.
    EXPECT_EQ(run.err, "Done: " + tmp / "in1/report.pdf" + " -> " + out + "/report\n" +
                           "Done: " + tmp / "in2/B.PDF" + " -> " + out + "/B\n" +
                           "Done: " + tmp / "in2/report.pdf" + " -> " + out + "/report (2)\n");
    // A file name is the root, a dash and a three-digit number counted from 000. "report (2)-..."
    // sorts before "report-000.ppm" because a space has a lower character code than a dash.
    EXPECT_EQ(ListFolder(out), (std::vector<std::string>{"B-000.ppm", "report (2)-000.ppm",
                                                         "report (2)-001.ppm", "report-000.ppm"}));
    // Files of an earlier batch are replaced, not avoided.
    ToolRun again = RunTool({"-o", out + "/", tmp / "in1/report.pdf"});
    // The taken names belong to one run: "report" is free again here although its file is on disk.
    // The count of four below shows that report-000.ppm was overwritten, and the trailing slash on
    // the output folder does not show up doubled in the status line.
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "Done: " + tmp / "in1/report.pdf" + " -> " + out + "/report\n");
    EXPECT_EQ(ListFolder(out).size(), 4u);
}

TEST(BatchCommandLine, SubFoldersTakeTheUniqueNamesToo) {
    TempDir tmp;
    ASSERT_EQ(mkdir((tmp / "in1").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tmp / "in2").c_str(), 0755), 0);
    WritePdf(tmp / "in1/report.pdf");
    WritePdf(tmp / "in2/report.pdf");
    // The output folder is the one that also holds in1 and in2. Inputs are handled in the order
    // given, so in1's document keeps "report" and in2's gets "report (2)", both as folder name and
    // as file prefix.
    ToolRun run = RunTool({"--subfolders", "-o", tmp.path(), tmp / "in1", tmp / "in2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ListFolder(tmp / "report"), std::vector<std::string>{"report-000.ppm"});
    EXPECT_EQ(ListFolder(tmp / "report (2)"), std::vector<std::string>{"report (2)-000.ppm"});
}

TEST(BatchCommandLine, SubFolderThatCannotBeCreatedFailsItsDocumentOnly) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf");
    WritePdf(tmp / "b.pdf");
    const std::string out = tmp / "out";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    // A plain file already has the name "a", so the sub folder for a.pdf cannot be made.
    ASSERT_TRUE(WriteFile(out + "/a", "a file where the sub folder would go"));
    ToolRun run = RunTool({"--subfolders", "-o", out, tmp / "a.pdf", tmp / "b.pdf"});
    // One failed document is enough for status 1, even though b.pdf is exported after it.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Failed: " + tmp / "a.pdf" + ": cannot create its sub folder in " + out +
                           "\nDone: " + tmp / "b.pdf" + " -> " + out + "/b/b\n");
    EXPECT_EQ(ListFolder(out + "/b"), std::vector<std::string>{"b-000.ppm"});
}

TEST(BatchCommandLine, FailuresAreReportedAndTheRestIsExported) {
    TempDir tmp;
    WritePdf(tmp / "good.pdf");
    ASSERT_TRUE(WriteFile(tmp / "junk.pdf", "not a PDF at all"));
    const std::string out = tmp / "out";
    ToolRun run = RunTool({"-o", out, tmp / "missing.pdf", tmp / "junk.pdf", tmp / "good.pdf",
                           tmp / "no-such-folder/"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Failed: " + tmp / "missing.pdf" + ": No such file or directory\n"),
              std::string::npos)
        << run.err;
    // Just the start of the line is compared, which leaves the wording of the reason open.
    EXPECT_NE(run.err.find("Failed: " + tmp / "junk.pdf" + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Done: " + tmp / "good.pdf" + " -> " + out + "/good\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Failed: " + tmp / "no-such-folder/"), std::string::npos) << run.err;
    // The output folder was created for the good document, and the three failed inputs left
    // nothing in it.
    EXPECT_EQ(ListFolder(out), std::vector<std::string>{"good-000.ppm"});
}

TEST(BatchCommandLine, OutputFolderTwoLevelsDeepIsRefused) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf");
    // Both x and x/y are missing. One missing level would be created, as "out" is in the tests
    // above, but not two.
    ToolRun run = RunTool({"-o", tmp / "x/y", tmp / "a.pdf"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("does not exist and cannot be created"), std::string::npos);
    // Not even the first level, x, is left behind. The status is 1 and not 2 because the command
    // line itself was well formed.
    EXPECT_EQ(ListFolder(tmp.path()), std::vector<std::string>{"a.pdf"});
}

TEST(BatchCommandLine, DefaultOutputIsTheCurrentFolderAndDashNamesFollowDoubleDash) {
    TempDir tmp;
    WritePdf(tmp / "-a.pdf");
    char previous[4096];
    // The current folder belongs to the whole process, so it is saved here and restored before the
    // results are checked; a failed check then cannot leave later tests in the wrong folder.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    ToolRun run = RunTool({"--", "-a.pdf"});
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(run.status, 0) << run.err;
    // Without -o the output folder is "." and the root becomes "./-a". The leading dash stays in
    // the title here, unlike in the DocumentTitle rule, which replaces it by "document".
    EXPECT_EQ(run.err, "Done: -a.pdf -> ./-a\n");
    EXPECT_EQ(ListFolder(tmp.path()), (std::vector<std::string>{"-a-000.ppm", "-a.pdf"}));
}

TEST(BatchCommandLine, RootFormIsLeftToTheSingleDocumentExport) {
    struct {
        std::vector<const char*> argv;
        bool bRootForm;
    } cases[] = {
        {{"folinex-export", "--root", "r", "a.pdf"}, true},
        {{"folinex-export", "a.pdf", "--root=r"}, true},
        {{"folinex-export", "-o", "out", "a.pdf"}, false},
        {{"folinex-export", "--", "--root", "a.pdf"}, false}, // a file named --root
        {{"folinex-export"}, false},
    };
    // The --root option counts at any position and in both spellings, but not after "--", where it
    // is a file name. Every row has at least the program name, so back() has an element to return.
    for (const auto& c : cases)
        EXPECT_EQ(IsRootFormCommandLine(static_cast<int>(c.argv.size()), c.argv.data()),
                  c.bRootForm)
            << c.argv.back();
}

TEST(BatchCommandLine, ProgressLineOnlyOnATerminal) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf", 2);
    ToolRun plain = RunTool({"-o", tmp.path(), tmp / "a.pdf"});
    EXPECT_EQ(plain.err.find('\r'), std::string::npos);
    ToolRun tty = RunTool({"-o", tmp.path(), tmp / "a.pdf"}, true);
    // The carriage return moves to the start of the line and the escape sequence clears it to the
    // end, so each progress text replaces the one before. "[1/1]" is the document's place in the
    // batch and "2/2" the page within it.
    EXPECT_NE(tty.err.find("\r\033[K[1/1] " + tmp / "a.pdf" + ": page 2/2"), std::string::npos)
        << tty.err;
    // The progress line is wiped before the status line.
    EXPECT_NE(tty.err.find("\r\033[KDone: " + tmp / "a.pdf"), std::string::npos);
}

} // namespace
