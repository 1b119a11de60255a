// The folinex-export executable: its command line, output and exit status.
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    close(fd);
    return text;
}

// Runs the tool with args in folder cwd; output small enough for the pipes.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd) {
    int outPipe[2], errPipe[2];
    EXPECT_EQ(0, pipe(outPipe));
    EXPECT_EQ(0, pipe(errPipe));
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(FOLINEX_EXPORT_TOOL)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(FOLINEX_EXPORT_TOOL, argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    ToolRun run;
    run.out = Drain(outPipe[0]);
    run.err = Drain(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ExportToolTest, CommandLines) {
    TempDir dir;
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\x0F")});
    ASSERT_TRUE(pdf.WriteTo(dir / "-dash.pdf"));
    struct {
        const char* reason;
        std::vector<std::string> args;
        int status;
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ToolRun run = RunTool(c.args, dir.path());
        EXPECT_EQ(c.status, run.status);
        EXPECT_EQ(0u, run.out.find(c.outStart)) << run.out;
        if (c.errStart.empty())
            EXPECT_EQ("", run.err);
        else
            EXPECT_EQ(0u, run.err.find(c.errStart)) << run.err;
        for (const std::string& file : c.files)
            EXPECT_EQ("P4\n8 1\n\x0F", ReadFile(dir / file));
    }
}

} // namespace
