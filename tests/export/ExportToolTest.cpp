// The folinex-export executable: its command line, output and exit status.
#include "ChildProcess.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// Runs the tool with args in folder cwd.
ChildRun RunTool(const std::vector<std::string>& args, const std::string& cwd) {
    // The tool's path comes from a build-time macro and takes the program name's place; the
    // arguments follow in the given order.
    std::vector<std::string> argv{FOLINEX_EXPORT_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv, cwd);
}

// With --root the tool exports a single document; without it, the batch form applies. Bad usage
// ends with 64 in the first form and 2 in the second, while a failed export gives 1 in both.
TEST(ExportToolTest, CommandLines) {
    TempDir dir;
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\x0F")});
    // The leading dash is deliberate: the name looks like an option and is accepted as an input
    // after --.
    ASSERT_TRUE(pdf.WriteTo(dir / "-dash.pdf"));
    struct {
        const char* reason;
        std::vector<std::string> args;
        int status;
        // An empty string here accepts any output, since it is found at position 0 of every text.
        std::string outStart; // the start of standard output
        std::string errStart; // the start of standard error
        std::vector<std::string> files;
    } cases[] = {
        {"help", {"--help"}, 0, "Usage: folinex-export", "", {}},
        {"version", {"--version"}, 0, "folinex-export " FOLINEX_VERSION "\n", "", {}},
        {"no arguments: the batch form's bad usage",
         {},
         2,
         "",
         "folinex-export: no INPUT given",
         {}},
        {"no root: the batch form", {"a.pdf"}, 1, "", "Failed: a.pdf: No such file", {}},
        {"root without value", {"a.pdf", "--root"}, 64, "", "folinex-export: --root needs", {}},
        {"unknown option in the batch form",
         {"--fast", "a.pdf"},
         2,
         "",
         "folinex-export: unknown option --fast",
         {}},
        {"unknown option in the single-document form",
         {"--fast", "--root", "r", "a.pdf"},
         64,
         "",
         "folinex-export: unknown option --fast",
         {}},
        {"two inputs", {"--root", "r", "a.pdf", "b.pdf"}, 64, "", "folinex-export: only one", {}},
        {"an input named like an option, after --",
         {"--root", "out", "--", "-dash.pdf"},
         0,
         "\nPage 1:",
         "",
         {"out-000.pbm"}},
        {"--root=VALUE", {"--root=eq", "--", "-dash.pdf"}, 0, "\nPage 1:", "", {"eq-000.pbm"}},
        {"a missing input fails with the export's result",
         {"--root", "m", "missing.pdf"},
         1,
         "exception - Unable to open file.",
         "",
         {}},
        {"a missing output folder fails, quietly with --quiet",
         {"--quiet", "--root", "no/such/r", "--", "-dash.pdf"},
         1,
         "\nPage 1:",
         "",
         {}},
    };
    // All cases run in the same folder. Their roots differ (out, eq, m), so a file expected by one
    // case cannot come from another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ChildRun run = RunTool(c.args, dir.path());
        EXPECT_EQ(c.status, run.status);
        EXPECT_EQ(0u, run.out.find(c.outStart)) << run.out;
        // Unlike standard output, an empty expectation here means that nothing may be printed;
        // this is what holds the --quiet case to silence.
        if (c.errStart.empty())
            EXPECT_EQ("", run.err);
        else
            EXPECT_EQ(0u, run.err.find(c.errStart)) << run.err;
        // A binary PBM: the P4 mark, width and height, then one byte for the eight pixels, equal
        // to the mask byte put into the document.
        for (const std::string& file : c.files)
            EXPECT_EQ("P4\n8 1\n\x0F", ReadFile(dir / file));
    }
}

} // namespace
