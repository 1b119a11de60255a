// The output folder against other users and other runs: --clean removes only through the folder
// opened as the run began, a run with --clean holds its output folder alone, and a page split
// that stops leaves no hidden file and reports exactly the files it left.
#include "ExportToolFront.h"

#include "CEngineStandIn.h"
#include "COutputLock.h"
#include "CStaleFiles.h"
#include "FixtureData.h"
#include "PdfWriter.h"
#include "TempDir.h"
#include "ToolInProcess.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A document of pages images of value 1, 2, ... (8-bit grey, 1x1).
void WritePages(const std::string& path, int pages) {
    PdfWriter pdf;
    for (int n = 1; n <= pages; ++n)
        pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                       std::string(1, static_cast<char>(n)))});
    ASSERT_TRUE(pdf.WriteTo(path));
}

// An engine that, once the export has written its files and before the coordinator cleans,
// lets another user swap the document's sub folder for a link to victim.
class CSwappingEngine : public CEngineStandIn {
public:
    CSwappingEngine(std::string folder, std::string victim)
        : m_folder(std::move(folder)), m_victim(std::move(victim)) {}
    void Stop() override {
        CEngineStandIn::Stop();
        RunAsUnprivileged([this] {
            return rename(m_folder.c_str(), (m_folder + ".moved").c_str()) == 0 &&
                           symlink(m_victim.c_str(), m_folder.c_str()) == 0
                       ? 0
                       : 1;
        });
    }

private:
    std::string m_folder, m_victim;
};

// The race: with one worker, a sub folder (--subfolders, --mirror) that another user
// swaps for a link between the writes and --clean. The clean reaches the folder from the one
// opened as the run began, following no link: nothing outside the output folder goes.
TEST(OutputFolderSafety, ASubFolderSwappedForALinkBeforeTheCleanRemovesNothingOutside) {
    ASSERT_EQ(geteuid(), 0u) << "another user's swap needs root to run as that user (as CI runs)";
    const struct {
        const char* option;
        const char* folder; // the document's folder below out
    } rows[] = {{"--subfolders", "doc"}, {"--mirror", "a"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        TempDir tmp;
        ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
        std::filesystem::create_directories(tmp / "in/a");
        WritePages(tmp / "in/a/doc.pdf", 1);
        ASSERT_EQ(mkdir((tmp / "out").c_str(), 0777), 0);
        GiveToUnprivileged(tmp / "out");
        ASSERT_EQ(mkdir((tmp / "victim").c_str(), 0755), 0);
        for (const char* name : {"doc-000.ppm", "doc-001.ppm", "doc-007.jpg"})
            ASSERT_TRUE(WriteFile(tmp / ("victim/" + std::string(name)), "precious"));
        CSwappingEngine engine(tmp / ("out/" + std::string(row.folder)), tmp / "victim");
        const std::vector<std::string> args =
            std::string(row.option) == "--mirror"
                ? std::vector<std::string>{"-j", "1", "--clean", "--mirror", "--no-sandbox", "-r",
                                           "-o", tmp / "out", tmp / "in"}
                : std::vector<std::string>{"-j", "1", "--clean", "--subfolders", "--no-sandbox",
                                           "-o", tmp / "out", tmp / "in/a/doc.pdf"};
        const InProcessRun run = RunToolInProcess(args, &engine);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ListFolder(tmp / "victim"),
                  (std::vector<std::string>{"doc-000.ppm", "doc-001.ppm", "doc-007.jpg"}));
        for (const char* name : {"doc-001.ppm", "doc-007.jpg"})
            EXPECT_EQ(ReadFile(tmp / ("victim/" + std::string(name))), "precious") << name;
        EXPECT_EQ(ListFolder(tmp / ("out/" + std::string(row.folder) + ".moved")),
                  std::vector<std::string>{"doc-000.ppm"});
    }
}

// --clean removes the stale files of the root's form in the folder as it was opened: a folder
// renamed away and replaced by a link is still the one cleaned; a stale name that is a link or a
// folder is no file of ours; a level that is a link stops the clean.
TEST(OutputFolderSafety, TheCleanGoesThroughTheFolderOpenedFirst) {
    TempDir tmp;
    std::filesystem::create_directories(tmp / "out/sub");
    ASSERT_EQ(mkdir((tmp / "elsewhere").c_str(), 0755), 0);
    const std::set<std::string> written = {tmp / "out/sub/doc-000.ppm"};
    for (const char* name : {"sub/doc-000.ppm", "sub/doc-001.ppm", "sub/doc-002.png",
                             "sub/other-003.ppm", "sub/doc-01.ppm"})
        ASSERT_TRUE(WriteFile(tmp / ("out/" + std::string(name)), "x"));
    ASSERT_EQ(mkdir((tmp / "out/sub/doc-004.ppm").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(tmp / "elsewhere/doc-005.ppm", "x"));
    ASSERT_EQ(symlink((tmp / "elsewhere/doc-005.ppm").c_str(), (tmp / "out/sub/doc-005.ppm").c_str()), 0);
    COutputLock lock;
    std::string error;
    ASSERT_TRUE(lock.Take(tmp / "out", true, error)) << error;
    // The output folder itself moved away, a link to elsewhere at its name.
    ASSERT_EQ(rename((tmp / "out").c_str(), (tmp / "moved").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (tmp / "out").c_str()), 0);
    std::filesystem::create_directory(tmp / "elsewhere/sub");
    ASSERT_TRUE(WriteFile(tmp / "elsewhere/sub/doc-006.ppm", "x"));

    EXPECT_EQ(RemoveStaleFiles(lock.Fd(), tmp / "out", tmp / "out/sub/doc", written), 2);
    EXPECT_EQ(ListFolder(tmp / "moved/sub"),
              (std::vector<std::string>{"doc-000.ppm", "doc-004.ppm", "doc-005.ppm", "doc-01.ppm",
                                        "other-003.ppm"}));
    EXPECT_EQ(ListFolder(tmp / "elsewhere/sub"), std::vector<std::string>{"doc-006.ppm"});
    EXPECT_TRUE(std::filesystem::exists(tmp / "elsewhere/doc-005.ppm"));

    // A level of the root's path that is a link: nothing is removed.
    ASSERT_EQ(rename((tmp / "moved/sub").c_str(), (tmp / "moved/real").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "moved/real").c_str(), (tmp / "moved/sub").c_str()), 0);
    ASSERT_TRUE(WriteFile(tmp / "moved/real/doc-008.ppm", "x"));
    EXPECT_EQ(RemoveStaleFiles(lock.Fd(), tmp / "out", tmp / "out/sub/doc", written), 0);
    EXPECT_TRUE(std::filesystem::exists(tmp / "moved/real/doc-008.ppm"));
}

// A run holds its output folder: shared while it only writes (shards of one batch may share a
// folder), alone with --clean. A second run that would conflict is refused before it reads a
// document, with the reason, in both forms; a listing takes no lock.
TEST(OutputFolderSafety, ASecondRunIntoAHeldFolderIsRefusedWhenOneOfThemCleans) {
    const struct {
        const char* held; // by the running run: "", "shared" or "alone"
        bool bClean;      // the second run
        const char* refusal; // the start of its message; "" when it runs
    } rows[] = {
        {"", true, ""},
        {"shared", false, ""},
        {"shared", true, "another folinex-export run is writing into the output folder "},
        {"alone", false, "a folinex-export run with --clean holds the output folder "},
        {"alone", true, "another folinex-export run is writing into the output folder "},
    };
    for (const auto& row : rows) {
        for (const bool bRootForm : {false, true}) {
            SCOPED_TRACE(std::string(row.held) + (row.bClean ? " / --clean" : "") +
                         (bRootForm ? " / --root" : ""));
            TempDir tmp;
            WritePages(tmp / "doc.pdf", 1);
            ASSERT_EQ(mkdir((tmp / "out").c_str(), 0755), 0);
            COutputLock running;
            std::string error;
            if (*row.held) {
                ASSERT_TRUE(running.Take(tmp / "out", std::string(row.held) == "alone", error));
            }
            std::vector<std::string> args = {tmp / "doc.pdf"};
            if (row.bClean)
                args.push_back("--clean");
            for (const std::string& arg : bRootForm ? std::vector<std::string>{"--root", tmp / "out/doc"}
                                                    : std::vector<std::string>{"-o", tmp / "out"})
                args.push_back(arg);
            const InProcessRun run = RunToolInProcess(args);
            if (*row.refusal) {
                EXPECT_EQ(run.status, 2);
                EXPECT_EQ(run.err.rfind(std::string("folinex-export: ") + row.refusal + tmp / "out", 0), 0u)
                    << run.err;
                EXPECT_EQ(ListFolder(tmp / "out"), std::vector<std::string>{});
            } else {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(ListFolder(tmp / "out"), std::vector<std::string>{"doc-000.ppm"});
            }
        }
    }
    TempDir tmp;
    WritePages(tmp / "doc.pdf", 1);
    COutputLock running;
    std::string error;
    ASSERT_TRUE(running.Take(tmp.path(), true, error));
    EXPECT_EQ(RunToolInProcess({"--list", "-o", tmp.path(), tmp / "doc.pdf"}).status, 0);
}

// A page split that stops, by its time limit, or because another user swapped its sub folder for
// a link while its shares ran (a page that fails sends it to be exported again whole, which the
// link then stops): no hidden file stays, and the report lists exactly the image files in the
// folder (where it stops varies; what is left must always match what is told).
TEST(OutputFolderSafety, AStoppedPageSplitLeavesNoHiddenFileAndReportsWhatItLeft) {
    constexpr int kWidth = 200;
    const struct {
        const char* reason;
        std::vector<std::string> options;
        bool bSwap;
    } rows[] = {
        {"time limit", {"--timeout", "0.03"}, false},
        {"a foreign link swapped in", {"--no-sandbox"}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        TempDir tmp;
        ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
        PdfWriter pdf;
        for (int page = 0; page < 90; ++page)
            if (page == 35) // a page that fails: the split is exported again whole
                pdf.AddRawPage("/MediaBox [0 0 10 10] /Contents " +
                               PdfWriter::Ref(pdf.AddObject("42")));
            else
                pdf.AddImagePage({pdf.AddImage(
                kWidth, kWidth, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                DeflateBytes(PseudoRandomBytes(kWidth * kWidth * 3, static_cast<unsigned>(page))))});
        ASSERT_TRUE(pdf.WriteTo(tmp / "doc.pdf"));
        ASSERT_EQ(mkdir((tmp / "out").c_str(), 0777), 0);
        ASSERT_EQ(mkdir((tmp / "victim").c_str(), 0777), 0);
        GiveToUnprivileged(tmp / "out");
        // The first share to end swaps the folder while the others still write.
        CSwappingEngine swapper(tmp / "out/doc", tmp / "victim");
        std::vector<std::string> args = {"-j", "3", "--subfolders", "--json"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.insert(args.end(), {"-o", tmp / "out", tmp / "doc.pdf"});
        const InProcessRun run = RunToolInProcess(args, row.bSwap ? &swapper : nullptr);
        const std::string folder = row.bSwap ? tmp / "out/doc.moved" : tmp / "out/doc";
        std::set<std::string> reported;
        for (const std::string& line : {run.out.substr(0, run.out.find('\n'))}) {
            const nlohmann::json json = nlohmann::json::parse(line);
            for (const auto& image : json["images"])
                if (image["written"].get<bool>())
                    reported.insert(std::filesystem::path(image["file"].get<std::string>())
                                        .filename()
                                        .string());
        }
        const std::vector<std::string> left = ListFolder(folder);
        EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), reported) << run.err;
        EXPECT_EQ(ListFolder(tmp / "victim"), std::vector<std::string>{});
    }
}

} // namespace
