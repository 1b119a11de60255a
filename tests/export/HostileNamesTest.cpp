// Input files and output folders with hostile names (spaces, quotes, a leading dash, non-ASCII
// letters, a line feed): exported through ExportDocumentImages and the folinex-export tool, the
// images land in the named folder under the named title and nowhere else, and the folder handed
// to the desktop's opener stays one argument that is never read as an option. Links below the
// output folder: another user's is refused, and a folder is looked up once per document.
#include "CDesktopStandIn.h"
#include "CExportProgress.h"
#include "ChildProcess.h"
#include "ExportRun.h"
#include "PdfWriter.h"
#include "Shell.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct HostileName {
    const char* reason;
    std::string name;
    std::string shown = ""; // in a status line, when not the name itself
};

const std::vector<HostileName> kNames = {
    {"spaces", "my scans 2024"},
    {"quotes and shell signs", "it's \"final\" $(id);`x`"},
    {"a leading dash that reads like options", "-rf --help"},
    {"non-ASCII letters (UTF-8)", "Gr\xC3\xBC\xC3\x9F"
                                  "e \xCE\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
    {"a line feed", "two\nlines", "two\\nlines"},
};

// A document whose one page draws an 8x1 stencil mask.
void WriteMaskDocument(const std::string& path) {
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\x0F")});
    ASSERT_TRUE(pdf.WriteTo(path));
}

// Every file below folder, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            names.push_back(entry.path().string().substr(folder.size() + 1));
    std::sort(names.begin(), names.end());
    return names;
}

// Runs folinex-export with args in folder cwd (argument vector, no shell).
ChildRun RunTool(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv{FOLINEX_EXPORT_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv, cwd);
}

TEST(HostileNames, ExportDocumentImagesWritesIntoTheNamedFolder) {
    for (const HostileName& n : kNames) {
        SCOPED_TRACE(n.reason);
        TempDir dir;
        const std::string input = dir / (n.name + ".pdf");
        WriteMaskDocument(input);
        ASSERT_TRUE(std::filesystem::create_directory(dir / n.name));
        ExportRun run = RunExport(input, dir / n.name + "/" + n.name);
        EXPECT_EQ(0, run.result) << run.out << run.err;
        EXPECT_EQ((std::vector<std::string>{n.name + ".pdf", n.name + "/" + n.name + "-000.pbm"}),
                  FilesBelow(dir.path()));
        EXPECT_EQ("P4\n8 1\n\x0F", ReadFile(dir / n.name + "/" + n.name + "-000.pbm"));
    }
}

// A document of two pages, each drawing one 8x1 stencil mask.
void WriteTwoMaskPages(const std::string& path) {
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\x0F")});
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\xF0")});
    ASSERT_TRUE(pdf.WriteTo(path));
}

// Runs fn after page 1 is drawn.
class CAfterPageOne : public CExportProgress {
public:
    explicit CAfterPageOne(std::function<void()> fn) : m_fn(std::move(fn)) {}
    void OnDocumentPages(int) override {}
    void OnPageDone(int page) override {
        if (page == 1)
            m_fn();
    }

private:
    std::function<void()> m_fn;
};

// The export's own look at the levels below the output folder, as a run as an unprivileged user
// meets them: another user's link there fails the document and nothing is written through it
// (as when one is swapped in after the folders were planned); the user's own link is followed.
TEST(HostileNames, AnotherUsersLinkBelowTheOutputFolderFailsTheDocument) {
    ASSERT_EQ(geteuid(), 0u) << "planting another user's link needs root (as CI runs)";
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    for (const char* folder : {"out", "victim", "mine"}) {
        ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
        GiveToUnprivileged(dir / folder);
    }
    WriteMaskDocument(dir / "doc.pdf");
    ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "out/doc").c_str()), 0);
    ASSERT_EQ(symlink("../mine", (dir / "out/own").c_str()), 0);
    ASSERT_EQ(lchown((dir / "out/own").c_str(), UnprivilegedUid(), 65534), 0);
    const int rc = RunAsUnprivileged([&] {
        ExportOptions options;
        options.announcements = nullptr;
        options.fenceFolder = dir / "out";
        ExportOutcome foreign, own;
        ExportDocumentImages((dir / "doc.pdf").c_str(), (dir / "out/doc/doc").c_str(), options,
                             foreign);
        ExportDocumentImages((dir / "doc.pdf").c_str(), (dir / "out/own/doc").c_str(), options,
                             own);
        if (foreign.failure != DocumentFailure::OutputFolder ||
            foreign.failureText != "its sub folder is a link owned by another user")
            return 1;
        return own.IsClean() && own.WrittenCount() == 1 ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(FilesBelow(dir / "victim"), std::vector<std::string>{});
    EXPECT_EQ(FilesBelow(dir / "mine"), std::vector<std::string>{"doc-000.pbm"});
}

// A document's folder is looked up once: when it is moved away during the export and a link put
// at its name, the rest of its images still land in the folder first looked up.
TEST(HostileNames, ADocumentsFolderIsLookedUpOnce) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "out/doc").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "elsewhere").c_str(), 0755), 0);
    WriteTwoMaskPages(dir / "doc.pdf");
    CAfterPageOne swap([&] {
        ASSERT_EQ(rename((dir / "out/doc").c_str(), (dir / "out/moved").c_str()), 0);
        ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "out/doc").c_str()), 0);
    });
    ExportOptions options;
    options.progress = &swap;
    options.announcements = nullptr;
    options.fenceFolder = dir / "out";
    ExportOutcome outcome;
    ExportRun run = RunExport(dir / "doc.pdf", dir / "out/doc/doc", options, outcome);
    EXPECT_EQ(0, run.result) << run.err;
    EXPECT_EQ(FilesBelow(dir / "out/moved"), (std::vector<std::string>{"doc-000.pbm", "doc-001.pbm"}));
    EXPECT_EQ(FilesBelow(dir / "elsewhere"), std::vector<std::string>{});
}

TEST(HostileNames, TheToolWritesIntoTheNamedFolder) {
    for (const HostileName& n : kNames) {
        SCOPED_TRACE(n.reason);
        TempDir dir;
        const std::string input = n.name + ".pdf";
        WriteMaskDocument(dir / input);
        // Batch form: the output folder and a sub folder per document, both named after the name.
        ChildRun batch = RunTool({"-o", n.name, "--subfolders", "--", input}, dir.path());
        EXPECT_EQ(0, batch.status) << batch.err;
        EXPECT_EQ(0u, batch.err.find("Done: " + (n.shown.empty() ? n.name : n.shown) + ".pdf"))
            << batch.err;
        // Single-document form into the same folder, under another title.
        ChildRun single = RunTool({"--root", n.name + "/single", "--", input}, dir.path());
        EXPECT_EQ(0, single.status) << single.err;
        // A title that would start with a dash names the images "document" instead.
        const std::string title = n.name[0] == '-' ? "document" : n.name;
        std::vector<std::string> expected{input, n.name + "/" + title + "/" + title + "-000.pbm",
                                          n.name + "/single-000.pbm"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, FilesBelow(dir.path()));
    }
}

// A batch with damaged documents among good ones: the damaged ones fail, the others export, and
// the run's status tells that something failed.
TEST(HostileNames, ABatchGoesOnPastDamagedDocuments) {
    TempDir dir;
    WriteMaskDocument(dir / "a.pdf");
    ASSERT_TRUE(WriteFile(dir / "empty.pdf", ""));
    ASSERT_TRUE(WriteFile(dir / "text.pdf", "no PDF here\n"));
    WriteMaskDocument(dir / "z.pdf");
    ChildRun run = RunTool({"-o", "out", "a.pdf", "empty.pdf", "text.pdf", "z.pdf"}, dir.path());
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Done: a.pdf")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Failed: empty.pdf")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Failed: text.pdf")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Done: z.pdf")) << run.err;
    EXPECT_EQ((std::vector<std::string>{"a-000.pbm", "z-000.pbm"}), ListFolder(dir / "out"));
}

// The folder that ends a batch is opened with the name as one argument; a relative one that
// begins with a dash gets "./" in front.
TEST(HostileNames, TheOpenerGetsTheFolderAsOneArgument) {
    std::vector<std::vector<std::string>> calls;
    std::optional<CDesktopStandIn> desktop(std::in_place);
    desktop->launch = [&](const std::vector<std::string>& argv) {
        calls.push_back(argv);
        return true;
    };
    for (const HostileName& n : kNames) {
        SCOPED_TRACE(n.reason);
        const std::string absolute = "/tmp/" + n.name + "/";
        const std::string relative = n.name + "/";
        calls.clear();
        ShellExecuteA(nullptr, "open", absolute.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        ShellExecuteA(nullptr, "open", relative.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        const std::string expected = n.name[0] == '-' ? "./" + relative : relative;
        EXPECT_EQ(
            (std::vector<std::vector<std::string>>{{"xdg-open", absolute}, {"xdg-open", expected}}),
            calls);
    }
    desktop.reset();

    // The real launcher, against a stand-in opener first on PATH that records its arguments
    // separated by null bytes: one argument each time, byte for byte.
    TempDir dir;
    const std::string opener = dir / "xdg-open";
    ASSERT_TRUE(WriteFile(opener,
                          "#!/bin/sh\n"
                          "printf '%s\\0' \"$#\" \"$@\" > \"$FOLINEX_FAKE_DIR/args.tmp\"\n"
                          "mv \"$FOLINEX_FAKE_DIR/args.tmp\" \"$FOLINEX_FAKE_DIR/args\"\n"));
    ASSERT_EQ(0, chmod(opener.c_str(), 0755));
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
    setenv("FOLINEX_FAKE_DIR", dir.path().c_str(), 1);
    for (const HostileName& n : kNames) {
        SCOPED_TRACE(n.reason);
        std::remove((dir / "args").c_str());
        const std::string folder = n.name + "/";
        EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", folder.c_str(), nullptr,
                                                          nullptr, SW_SHOWNORMAL)),
                  32);
        std::string args;
        for (int i = 0; i < 1000 && (args = ReadFile(dir / "args")).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string expected = n.name[0] == '-' ? "./" + folder : folder;
        EXPECT_EQ(std::string("1\0", 2) + expected + std::string(1, '\0'), args);
    }
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("FOLINEX_FAKE_DIR");
}

} // namespace
