// The folinex-export executable: command lines and exit statuses, its two streams (a reader that
// goes away, both streams on one pipe), and SIGINT or SIGTERM during a parallel run.
#include "ChildProcess.h"
#include "FixtureData.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Stdout { Pipe, Closed, OneLine, MergedWithStderr };

struct ToolRun {
    int status = -1; // exit status, or 128 + signal when killed
    bool bExited = false;
    std::string out;
    std::string err;
    pid_t group = -1; // the run's own process group
};

// Runs the tool with args in folder cwd, in a process group of its own, standard input closed.
// onErr is called with standard error read so far, and may act on the run (its pid).
ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd,
                Stdout mode = Stdout::Pipe,
                const std::function<void(const std::string&, pid_t)>& onErr = nullptr) {
    int outPipe[2], errPipe[2];
    EXPECT_EQ(0, pipe2(outPipe, O_CLOEXEC));
    EXPECT_EQ(0, pipe2(errPipe, O_CLOEXEC));
    if (mode == Stdout::Closed)
        close(outPipe[0]); // a reader that went away before the first line
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(mode == Stdout::MergedWithStderr ? errPipe[1] : outPipe[1], 1);
        dup2(errPipe[1], 2);
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(FOLINEX_EXPORT_TOOL)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(FOLINEX_EXPORT_TOOL, argv.data());
        _exit(127);
    }
    setpgid(pid, pid);
    close(outPipe[1]);
    close(errPipe[1]);
    ToolRun run;
    run.group = pid;
    int outFd = mode == Stdout::Closed ? -1 : outPipe[0];
    int errFd = errPipe[0];
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !fds[k].revents)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got <= 0) {
                close(fds[k].fd);
                (k == 0 ? outFd : errFd) = -1;
                continue;
            }
            std::string& text = k == 0 ? run.out : run.err;
            text.append(buffer, static_cast<size_t>(got));
            if (k == 0 && mode == Stdout::OneLine && text.find('\n') != std::string::npos) {
                close(outFd); // as `| head -1` does
                outFd = -1;
            }
            if (k == 1 && onErr)
                onErr(run.err, pid);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.bExited = WIFEXITED(status);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

TEST(ExportToolTest, CommandLinesAndExitStatuses) {
    TempDir dir;
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\x0F")});
    ASSERT_TRUE(pdf.WriteTo(dir / "-dash.pdf"));
    ASSERT_EQ(mkdir((dir / "blocked-000.pbm").c_str(), 0755), 0); // where a file would go
    struct {
        const char* reason;
        std::vector<std::string> args;
        int status;
        std::string outStart; // the start of standard output
        std::string errStart; // the start of standard error
        std::vector<std::string> files;
    } cases[] = {
        {"help", {"--help"}, 0, "Usage: folinex-export", "", {}},
        {"version", {"--version"}, 0, "folinex-export 1.", "", {}},
        {"no arguments", {}, 2, "", "folinex-export: no INPUT given", {}},
        {"no root: the batch form", {"a.pdf"}, 1, "", "Failed: a.pdf: cannot be opened", {}},
        {"root without value", {"a.pdf", "--root"}, 2, "", "folinex-export: --root needs", {}},
        {"unknown option", {"--fast", "a.pdf"}, 2, "", "folinex-export: unknown option --fast", {}},
        {"unknown option in the single-document form",
         {"--fast", "--root", "r", "a.pdf"},
         2,
         "",
         "folinex-export: unknown option --fast",
         {}},
        {"two inputs", {"--root", "r", "a.pdf", "b.pdf"}, 2, "", "folinex-export: only one", {}},
        {"an input named like an option, after --",
         {"--root", "out", "--", "-dash.pdf"},
         0,
         "",
         "Done: -dash.pdf -> out (1 image: 1 pbm)\n",
         {"out-000.pbm"}},
        {"--root=VALUE, announcements only with --verbose, on standard error",
         {"--verbose", "--root=eq", "--", "-dash.pdf"},
         0,
         "",
         "Page 1:\nDone: -dash.pdf -> eq (1 image: 1 pbm)\n",
         {"eq-000.pbm"}},
        {"a missing input fails with the outcome's reason",
         {"--root", "m", "missing.pdf"},
         1,
         "",
         "Failed: missing.pdf: cannot be opened",
         {}},
        {"--quiet keeps the reason of an image that was not written",
         {"--quiet", "--root", "blocked", "--", "-dash.pdf"},
         1,
         "",
         "Failed: -dash.pdf: 1 of 1 image not written (blocked-000.pbm: Is a directory)\n",
         {}},
        {"a root in a missing folder is refused before the document is read",
         {"--root", "no/such/r", "missing.pdf"},
         2,
         "",
         "folinex-export: cannot use the output folder no/such: No such file or directory\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ToolRun run = RunTool(c.args, dir.path());
        EXPECT_EQ(c.status, run.status) << run.err;
        EXPECT_EQ(0u, run.out.find(c.outStart)) << run.out;
        if (c.outStart.empty()) {
            EXPECT_EQ("", run.out);
        }
        if (c.errStart.empty()) {
            EXPECT_EQ("", run.err);
        } else {
            EXPECT_EQ(0u, run.err.find(c.errStart)) << run.err;
        }
        for (const std::string& file : c.files)
            EXPECT_EQ("P4\n8 1\n\x0F", ReadFile(dir / file));
    }
}

// A document cut after its image, its page lost: the image is rescued, and said to be, in the
// status line and the JSON; --no-rescue leaves it and fails the document.
TEST(ExportToolTest, RescuesTheImagesOfADamagedDocumentUnlessAskedNot) {
    TempDir dir;
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\x0F")});
    const std::string bytes = pdf.Build();
    ASSERT_TRUE(WriteFile(dir / "cut.pdf", bytes.substr(0, bytes.find("endobj", bytes.find("\x0F")) + 7)));
    ToolRun run = RunTool({"--json", "--root", "r", "cut.pdf"}, dir.path());
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Done with problems: cut.pdf -> r (1 image: 1 pbm; "
                                              "damaged: "))
        << run.err;
    EXPECT_NE(std::string::npos, run.err.find("1 image rescued from a damaged document)\n"));
    EXPECT_NE(std::string::npos, run.out.find("\"status\":\"problems\""));
    EXPECT_NE(std::string::npos, run.out.find("\"rescued_images\":1"));
    EXPECT_NE(std::string::npos, run.out.find("\"page\":null,\"number\":0")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("\"rescued\":true"));
    EXPECT_EQ("P4\n8 1\n\x0F", ReadFile(dir / "r-000.pbm"));

    ToolRun off = RunTool({"--no-rescue", "--root", "s", "cut.pdf"}, dir.path());
    EXPECT_EQ(1, off.status);
    EXPECT_NE(std::string::npos, off.err.find("Failed: cut.pdf: ")) << off.err;
    EXPECT_EQ(std::vector<std::string>({"cut.pdf", "r-000.pbm"}), ListFolder(dir.path()));
}

// Documents whose one page draws a width x width RGB image (Flate), a few per second.
void WriteBigDocuments(const std::string& folder, int count, int width) {
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string data =
        DeflateBytes(PseudoRandomBytes(static_cast<size_t>(width) * width * 3, 7));
    for (int k = 0; k < count; ++k) {
        PdfWriter pdf;
        pdf.AddImagePage({pdf.AddImage(
            width, width, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
            data)});
        char name[32];
        std::snprintf(name, sizeof name, "/doc%02d.pdf", k);
        ASSERT_TRUE(pdf.WriteTo(folder + name));
    }
}

TEST(ExportToolTest, AReaderThatGoesAwayDoesNotStopTheRun) {
    TempDir dir;
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\x0F")});
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
        ASSERT_TRUE(pdf.WriteTo(dir / name));
    for (Stdout mode : {Stdout::Closed, Stdout::OneLine}) {
        SCOPED_TRACE(mode == Stdout::Closed ? "closed before the first line" : "| head -1");
        const std::string out = mode == Stdout::Closed ? "out1" : "out2";
        ToolRun run = RunTool({"--json", "-j", "2", "-o", out, "a.pdf", "b.pdf", "c.pdf", "d.pdf"},
                              dir.path(), mode);
        EXPECT_TRUE(run.bExited) << "not killed by SIGPIPE";
        EXPECT_EQ(0, run.status) << run.err;
        EXPECT_EQ(5u, Lines(run.err).size()) << "four status lines and the summary: " << run.err;
        EXPECT_EQ(4u, ListFolder(dir / out).size());
    }
}

TEST(ExportToolTest, BothStreamsOnOnePipeNeverRunTogether) {
    TempDir dir;
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\x0F")});
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\xF0")});
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        ASSERT_TRUE(pdf.WriteTo(dir / name));
    ASSERT_TRUE(WriteFile(dir / "junk.pdf", "junk"));
    ToolRun run = RunTool(
        {"--verbose", "--json", "-j", "2", "-o", "out", "a.pdf", "junk.pdf", "b.pdf", "c.pdf"},
        dir.path(), Stdout::MergedWithStderr);
    EXPECT_EQ(1, run.status);
    int done = 0, json = 0;
    for (const std::string& line : Lines(run.err)) {
        const bool bPage = line == "Page 1:" || line == "Page 2:";
        const bool bJson = line.size() > 2 && line.front() == '{' && line.back() == '}';
        const bool bStatus =
            line.rfind("Done: ", 0) == 0 || line.rfind("Failed: junk.pdf: ", 0) == 0;
        // The engine's lines, and the export's own "exception - " announcement with --verbose.
        const bool bEngine = line.rfind("Error", 0) == 0 || line.rfind("exception - ", 0) == 0;
        const bool bSummary = line.rfind("Summary: ", 0) == 0;
        EXPECT_TRUE(bPage || bJson || bStatus || bEngine || bSummary) << "[" << line << "]";
        done += bStatus;
        json += bJson;
    }
    EXPECT_EQ(4, done);
    EXPECT_EQ(5, json) << "four documents and the summary";
}

// Every file in folder is a whole PPM of width x width, and nothing else is there.
void ExpectOnlyWholeImages(const std::string& folder, int width) {
    const size_t size =
        ("P6\n" + std::to_string(width) + " " + std::to_string(width) + "\n255\n").size() +
        static_cast<size_t>(width) * width * 3;
    for (const std::string& name : ListFolder(folder)) {
        struct stat st;
        ASSERT_EQ(0, stat((folder + "/" + name).c_str(), &st));
        EXPECT_EQ(size, static_cast<size_t>(st.st_size)) << name;
        EXPECT_EQ(name.size(), std::string("doc00-000.ppm").size()) << name;
    }
}

TEST(ExportToolTest, StopSignalDuringParallelJobsLeavesNoPartialFileOrProcess) {
    TempDir dir;
    constexpr int kWidth = 800;
    WriteBigDocuments(dir / "in", 16, kWidth);
    const struct {
        int signal;
        bool bWholeGroup; // as a terminal's Ctrl-C; else the coordinator alone (kill PID)
    } rows[] = {{SIGINT, true}, {SIGTERM, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(strsignal(row.signal));
        const std::string out = "out" + std::to_string(row.signal);
        bool bSent = false;
        ToolRun run = RunTool({"-j", "2", "-o", out, "in"}, dir.path(), Stdout::Pipe,
                              [&](const std::string& err, pid_t pid) {
                                  // Once one document is done, the others are still running.
                                  if (!bSent && err.find("Done: ") != std::string::npos) {
                                      bSent = true;
                                      kill(row.bWholeGroup ? -pid : pid, row.signal);
                                  }
                              });
        ASSERT_TRUE(bSent) << run.err;
        EXPECT_TRUE(run.bExited);
        EXPECT_EQ(128 + row.signal, run.status) << run.err;
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("Interrupted", lines.back());
        EXPECT_LT(lines.size(), 16u) << "the run stopped early";
        // No worker is left behind: the process group is empty.
        EXPECT_EQ(-1, kill(-run.group, 0));
        EXPECT_EQ(ESRCH, errno);
        ExpectOnlyWholeImages(dir / out, kWidth);
    }
}

// A run stopped by SIGINT, started again with --resume and its report, exports only what the
// stop left undone, and ends with the files and the report of one whole run.
TEST(ExportToolTest, AStoppedRunResumesWhereItStopped) {
    TempDir dir;
    constexpr int kWidth = 800, kDocuments = 16;
    WriteBigDocuments(dir / "in", kDocuments, kWidth);
    bool bSent = false;
    const ToolRun stopped = RunTool({"--json", "-j", "2", "-o", "out", "in"}, dir.path(),
                                    Stdout::Pipe, [&](const std::string& err, pid_t pid) {
                                        if (!bSent && err.find("Done: ") != std::string::npos)
                                            bSent = kill(-pid, SIGINT) == 0;
                                    });
    ASSERT_TRUE(bSent) << stopped.err;
    ASSERT_EQ(130, stopped.status) << stopped.err;
    ASSERT_TRUE(WriteFile(dir / "report", stopped.out));
    std::set<std::string> done;
    for (const std::string& line : Lines(stopped.err))
        if (line.rfind("Done: ", 0) == 0)
            done.insert(line.substr(6, line.find(" -> ") - 6));
    ASSERT_LT(done.size(), static_cast<size_t>(kDocuments)) << "the run stopped early";

    const ToolRun resumed = RunTool({"--json", "-j", "2", "-o", "out", "--resume", "report", "in"},
                                    dir.path());
    EXPECT_EQ(0, resumed.status) << resumed.err;
    std::set<std::string> taken;
    int exported = 0;
    for (const std::string& line : Lines(resumed.err)) {
        if (line.rfind("Resumed: ", 0) == 0)
            taken.insert(line.substr(9, line.find(" -> ") - 9));
        exported += line.rfind("Done: ", 0) == 0;
    }
    EXPECT_EQ(taken, done) << resumed.err;
    EXPECT_EQ(exported + done.size(), static_cast<size_t>(kDocuments)) << resumed.err;
    const std::vector<std::string> lines = Lines(resumed.out);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kDocuments) + 1) << resumed.out;
    for (size_t k = 0; k + 1 < lines.size(); ++k)
        EXPECT_NE(lines[k].find("\"status\":\"done\""), std::string::npos) << lines[k];
    EXPECT_NE(lines.back().find("\"documents\":" + std::to_string(kDocuments) + ",\"done\":" +
                                std::to_string(kDocuments)),
              std::string::npos)
        << lines.back();
    EXPECT_NE(lines.back().find("\"resumed\":" + std::to_string(done.size())), std::string::npos)
        << lines.back();
    EXPECT_EQ(ListFolder(dir / "out").size(), static_cast<size_t>(kDocuments));
    ExpectOnlyWholeImages(dir / "out", kWidth);
}

// The processes whose parent is pid.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const std::string& name : ListFolder("/proc")) {
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Read with plain calls: the process may end while it is looked at.
        std::string stat;
        const int fd = open(("/proc/" + name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buffer[512];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        close(fd);
        if (got > 0)
            stat.assign(buffer, static_cast<size_t>(got));
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid)
            children.push_back(std::stoi(name));
    }
    return children;
}

// A worker killed from outside fails only the document it was exporting (if any), with the
// reason; a new worker takes over and the run ends normally.
std::string EndlessDocument();

// Every worker alive once the endless document (the first, the only one of two pages) has
// begun its second page (its "Page 1:" line then ends) is killed: its own, and perhaps the one
// exporting another document.
// Each fails alone; every other document is done.
TEST(ExportToolTest, AWorkerThatDiesFailsOnlyItsDocument) {
    TempDir dir;
    constexpr int kWidth = 600;
    WriteBigDocuments(dir / "in", 6, kWidth);
    ASSERT_TRUE(WriteFile(dir / "in/a-endless.pdf", EndlessDocument())); // the first job
    size_t kills = 0;
    // The time limit only ends the run should the kill never come.
    ToolRun run = RunTool({"-j", "2", "--verbose", "--timeout", "300", "-o", "out", "in"}, dir.path(),
                          Stdout::Pipe, [&](const std::string& err, pid_t pid) {
                              if (kills > 0 || err.find("Page 1:\n") == std::string::npos)
                                  return;
                              for (pid_t worker : ChildrenOf(pid))
                                  kills += kill(worker, SIGKILL) == 0 ? 1 : 0;
                          });
    ASSERT_GT(kills, 0u) << run.err;
    int done = 0, killed = 0;
    bool bEndlessKilled = false;
    for (const std::string& line : Lines(run.err)) {
        if (line.empty() || line.rfind("Page ", 0) == 0) {
            continue; // the announcements of -v
        } else if (line.rfind("Done: ", 0) == 0) {
            ++done;
        } else if (line.find(": its export process was killed by signal 9") != std::string::npos) {
            ++killed;
            bEndlessKilled = bEndlessKilled || line.find("a-endless.pdf") != std::string::npos;
        } else if (line.rfind("Summary: 7 documents (", 0) != 0) {
            ADD_FAILURE() << line;
        }
    }
    EXPECT_TRUE(bEndlessKilled) << run.err;
    EXPECT_EQ(7, done + killed) << run.err;
    EXPECT_LE(killed, 2);
    EXPECT_EQ(1, run.status);
    // The endless document's first page's mask may stay whole; a worker killed after its
    // document's one image was complete, but before it reported, may leave that whole file;
    // nothing else is there.
    const std::string mask = dir / "out/a-endless-000.pbm";
    struct stat st;
    if (stat(mask.c_str(), &st) == 0) {
        EXPECT_EQ(std::string("P4\n8 1\n").size() + 1, static_cast<size_t>(st.st_size));
        ASSERT_EQ(0, unlink(mask.c_str()));
    }
    const size_t files = ListFolder(dir / "out").size();
    EXPECT_GE(files, static_cast<size_t>(done));
    EXPECT_LE(files, static_cast<size_t>(done + killed - 1));
    ExpectOnlyWholeImages(dir / "out", kWidth);
}

} // namespace

namespace {

// A document whose first page draws an 8 x 1 mask and whose second page never ends: forty
// forms, each drawing the next twice (2^40 draws of an empty form). The export's own time limit
// or abort stops it; a stopped process (SIGSTOP) does not.
std::string EndlessDocument() {
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\x0F")});
    int next = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "");
    for (int k = 0; k < 40; ++k)
        next = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << "
                             "/XObject << /F " + PdfWriter::Ref(next) + " >> >>",
                             "/F Do /F Do");
    pdf.AddPage("/F Do", "<< /XObject << /F " + PdfWriter::Ref(next) + " >> >>");
    return pdf.Build();
}

std::string SmallDocument() {
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\x0F")});
    return pdf.Build();
}

// Whether process pid has ended (gone, or a zombie nobody reaped).
bool HasEnded(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close, 4, ") Z ") == 0;
}

// The document's --json line from a run's standard output.
std::string JsonLineOf(const std::string& out, const std::string& input) {
    for (const std::string& line : Lines(out))
        if (line.rfind("{\"input\":\"" + input + "\"", 0) == 0)
            return line;
    return "";
}

} // namespace

// A worker that does not stop at the time limit (here: stopped by SIGSTOP on the endless page)
// is killed after the grace; its document fails "time limit reached", the file it completed is
// kept and listed, and the run goes on. The single-document form is bounded the same way.
TEST(ExportToolTest, AWorkerPastTheTimeLimitIsKilledAndItsFilesListed) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "endless.pdf", EndlessDocument()));
    ASSERT_TRUE(WriteFile(dir / "small.pdf", SmallDocument()));
    ASSERT_EQ(0, mkdir((dir / "out").c_str(), 0755));
    const std::vector<std::string> common = {"--verbose", "--json", "--timeout", "1"};
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* root;
    } rows[] = {
        {"batch", {"-j", "1", "-o", "out", "endless.pdf", "small.pdf"}, "out/endless"},
        {"single document", {"--root", "out/one", "endless.pdf"}, "out/one"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = common;
        args.insert(args.end(), row.args.begin(), row.args.end());
        bool bStopped = false;
        const ToolRun run = RunTool(args, dir.path(), Stdout::Pipe,
                                    [&](const std::string& err, pid_t pid) {
                                        // Page 1 is done once its line is complete.
                                        if (bStopped || err.find("Page 1:\n") == std::string::npos)
                                            return;
                                        for (pid_t worker : ChildrenOf(pid))
                                            bStopped = kill(worker, SIGSTOP) == 0 || bStopped;
                                    });
        ASSERT_TRUE(bStopped) << run.err;
        EXPECT_EQ(1, run.status) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("Failed: endless.pdf: time limit reached"))
            << run.err;
        const std::string json = JsonLineOf(run.out, "endless.pdf");
        const std::string file = std::string(row.root) + "-000.pbm";
        EXPECT_NE(std::string::npos, json.find("\"file\":\"" + file + "\"")) << json;
        EXPECT_NE(std::string::npos, json.find("\"written\":true")) << json;
        EXPECT_NE(std::string::npos, json.find("\"reason\":\"time limit reached\"")) << json;
        EXPECT_EQ("P4\n8 1\n\x0F", ReadFile(dir / file)) << file;
        if (row.args[0] == "-j") {
            EXPECT_NE(std::string::npos, run.err.find("Done: small.pdf")) << run.err;
        }
        EXPECT_EQ(-1, kill(-run.group, 0)) << "a worker was left behind";
    }
}

// Signals: one sent to a worker stops only its document, and the next document starts clean;
// a second one to the coordinator ends the run at once, even with a worker that does not stop.
TEST(ExportToolTest, SignalsToAWorkerAndASecondSignalToTheCoordinator) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "endless.pdf", EndlessDocument()));
    ASSERT_TRUE(WriteFile(dir / "small.pdf", SmallDocument()));
    {
        SCOPED_TRACE("SIGTERM to the worker");
        bool bSent = false;
        const ToolRun run = RunTool(
            {"--verbose", "-j", "1", "-o", "out1", "endless.pdf", "small.pdf"}, dir.path(),
            Stdout::Pipe, [&](const std::string& err, pid_t pid) {
                if (bSent || err.find("Page 1:\n") == std::string::npos)
                    return;
                for (pid_t worker : ChildrenOf(pid))
                    bSent = kill(worker, SIGTERM) == 0 || bSent;
            });
        ASSERT_TRUE(bSent) << run.err;
        EXPECT_EQ(1, run.status) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("Failed: endless.pdf: interrupted")) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("Done: small.pdf -> out1/small")) << run.err;
    }
    {
        // Two different signals: a second SIGINT sent before the first is taken would be lost.
        SCOPED_TRACE("SIGINT and SIGTERM to the coordinator, its worker stopped");
        bool bSent = false;
        const ToolRun run = RunTool(
            {"--verbose", "-j", "1", "-o", "out2", "endless.pdf", "small.pdf"}, dir.path(),
            Stdout::Pipe, [&](const std::string& err, pid_t pid) {
                if (bSent || err.find("Page 1:\n") == std::string::npos)
                    return;
                for (pid_t worker : ChildrenOf(pid))
                    kill(worker, SIGSTOP);
                bSent = kill(pid, SIGINT) == 0 && kill(pid, SIGTERM) == 0;
            });
        ASSERT_TRUE(bSent) << run.err;
        // The status is that of the signal handled first.
        EXPECT_TRUE(run.status == 130 || run.status == 143) << run.status << "\n" << run.err;
        EXPECT_NE(std::string::npos, run.err.find("Failed: endless.pdf: interrupted")) << run.err;
        EXPECT_EQ("Interrupted", Lines(run.err).back());
        EXPECT_EQ(-1, kill(-run.group, 0)) << "a worker was left behind";
    }
}

// Workers die with their coordinator, even when it is killed.
TEST(ExportToolTest, WorkersDieWithTheirCoordinator) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "a.pdf", EndlessDocument()));
    ASSERT_TRUE(WriteFile(dir / "b.pdf", EndlessDocument()));
    std::vector<pid_t> workers;
    const ToolRun run = RunTool({"--verbose", "-j", "2", "-o", "out", "a.pdf", "b.pdf"},
                                dir.path(), Stdout::Pipe, [&](const std::string& err, pid_t pid) {
                                    if (!workers.empty() ||
                                        err.find("Page 1:\n") == std::string::npos)
                                        return;
                                    workers = ChildrenOf(pid);
                                    kill(pid, SIGKILL);
                                });
    EXPECT_EQ(128 + SIGKILL, run.status);
    ASSERT_FALSE(workers.empty());
    for (pid_t worker : workers) {
        // The kernel kills them as the coordinator ends; allow them long to be reaped.
        for (int wait = 0; wait < 600 && !HasEnded(worker); ++wait)
            usleep(50000);
        EXPECT_TRUE(HasEnded(worker)) << worker;
    }
}

// A worker over the memory limit is killed; its document fails with the limit, and the run
// goes on to the next.
TEST(ExportToolTest, AWorkerOverTheMemoryLimitFailsOnlyItsDocument) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "a.pdf", SmallDocument()));
    ASSERT_TRUE(WriteFile(dir / "b.pdf", SmallDocument()));
    // Every process holds more than 1 MiB: each document's worker finds itself over the limit
    // as the document begins, before it writes anything, however late the coordinator's poll.
    const ToolRun run = RunTool(
        {"--json", "--max-memory", "1", "-j", "1", "-o", "out", "a.pdf", "b.pdf"}, dir.path());
    EXPECT_EQ(1, run.status);
    std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(3u, lines.size()) << run.err;
    EXPECT_EQ(0u, lines.back().find("Summary: 2 documents (2 failed); 0 images; ")) << run.err;
    lines.pop_back();
    EXPECT_EQ((std::vector<std::string>{"Failed: a.pdf: ran out of memory (limit 1 MiB)",
                                        "Failed: b.pdf: ran out of memory (limit 1 MiB)"}),
              lines);
    for (const std::string& line : Lines(run.out))
        EXPECT_TRUE(line.find("\"reason_code\":\"out_of_memory\"") != std::string::npos ||
                    line.rfind("{\"summary\":", 0) == 0)
            << line;
    const ToolRun unlimited =
        RunTool({"--max-memory", "0", "-o", "out", "a.pdf", "b.pdf"}, dir.path());
    EXPECT_EQ(0, unlimited.status) << unlimited.err;
}
