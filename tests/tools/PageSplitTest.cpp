// -j N with fewer documents than workers cuts a document's pages into shares, one worker each:
// the files, their numbers, the reports and every line printed must be those of -j 1, whatever
// the document (repeats with --unique, failing pages, damage, engine errors past the printed
// bound, a time limit, PNG).
#include "CDocumentSplit.h"
#include "CExportProgress.h"
#include "ChildProcess.h"
#include "DrawCapReason.h"
#include "FixtureData.h"
#include "ImageFile.h"
#include "ImageName.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string kGrey = "/ColorSpace /DeviceGray /BitsPerComponent 8";
const std::string kRgb = "/ColorSpace /DeviceRGB /BitsPerComponent 8";

// Every file below folder (hidden ones too) with its bytes.
std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(folder))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files[entry.path().string().substr(folder.size() + 1)] =
            entry.is_regular_file() ? ReadFile(entry.path()) : "<not a file>";
    return files;
}

// A run's text with its output folder's name replaced and the times left out: the JSON
// "elapsed" and the summary's seconds.
std::string Normalized(std::string text, const std::string& out) {
    std::string result;
    for (std::string line : Lines(text)) {
        for (size_t at; (at = line.find(out + "/")) != std::string::npos;)
            line.replace(at, out.size(), "OUT");
        if (!line.empty() && line.front() == '{') {
            nlohmann::ordered_json json = nlohmann::ordered_json::parse(line);
            json.erase("elapsed");
            if (json.contains("summary"))
                json["summary"].erase("elapsed");
            line = json.dump();
        } else if (line.rfind("Summary: ", 0) == 0) {
            line = line.substr(0, line.rfind("; ")); // its seconds
        }
        result += line + "\n";
    }
    return result;
}

// Pages of distinct small images: count pages, perPage images each.
PdfWriter ManyPages(int count, int perPage) {
    PdfWriter pdf;
    for (int page = 0; page < count; ++page) {
        std::vector<int> images;
        for (int i = 0; i < perPage; ++i) {
            const char value = static_cast<char>(page * perPage + i);
            images.push_back(pdf.AddImage(2, 1, kGrey, std::string{value, 'x'}));
        }
        pdf.AddImagePage(images);
    }
    return pdf;
}

struct Row {
    const char* reason;
    std::function<std::string()> build; // the document's bytes
    std::vector<std::string> options;
    const char* shows; // in -j 1's standard error: what the row exercises
};

std::vector<Row> Rows() {
    return {
        {"many pages of many images",
         [] { return ManyPages(25, 3).Build(); },
         {},
         "(75 images: 75 ppm"},
        {"the same, as PNG", [] { return ManyPages(25, 3).Build(); }, {"--png"}, "75 png"},
        {"objects drawn again across the shares, distinct images only",
         [] {
             PdfWriter pdf;
             const int a = pdf.AddImage(1, 1, kGrey, "A");
             const int b = pdf.AddImage(1, 1, kRgb, "BBB");
             const int c = pdf.AddImage(1, 1, kGrey, "C");
             // b is first drawn on page 2 and again on 3, 8 and 11; a on 1, 5 and 12.
             const std::vector<std::vector<int>> pages = {{a}, {c, b}, {b}, {}, {a, a}, {c},
                                                          {},  {b, c}, {},  {}, {b},    {a, b}};
             for (const std::vector<int>& images : pages)
                 pdf.AddImagePage(images);
             return pdf.Build();
         },
         {"--unique"},
         "9 repeated draws"},
        {"the same, every draw written", [] { return std::string(); }, {}, "(12 images"},
        {"a page that fails (its contents are a number) among drawn ones",
         [] {
             PdfWriter pdf = ManyPages(4, 2);
             pdf.AddRawPage("/MediaBox [0 0 10 10] /Contents " +
                            PdfWriter::Ref(pdf.AddObject("42")));
             for (int i = 0; i < 5; ++i)
                 pdf.AddImagePage({pdf.AddImage(1, 1, kGrey, std::string(1, char('a' + i)))});
             return pdf.Build();
         },
         {},
         "Done with problems"},
        {"a damaged document: its end cut off, images rescued",
         [] {
             const std::string bytes = ManyPages(9, 2).Build();
             return bytes.substr(0, bytes.size() * 2 / 3);
         },
         {},
         "rescued"},
        {"the same without rescue", [] { return std::string(); }, {"--no-rescue"}, "damaged"},
        {"an engine error on some pages, and the page announcements",
         [] {
             PdfWriter pdf;
             for (int page = 0; page < 9; ++page) {
                 const int image = pdf.AddImage(1, 1, kGrey, std::string(1, char(page)));
                 pdf.AddPage(page % 3 == 1 ? "bogus /Im0 Do" : "/Im0 Do",
                             "<< /XObject << /Im0 " + PdfWriter::Ref(image) + " >> >>");
             }
             return pdf.Build();
         },
         {"--verbose"},
         "Page 2:Error"},
        {"more engine errors than a document prints",
         [] {
             PdfWriter pdf;
             for (int page = 0; page < 60; ++page)
                 pdf.AddPage("bogus bogus", "<< >>");
             return pdf.Build();
         },
         {},
         "more errors in this document were not shown"},
        {"a time limit reached before the first page",
         [] { return ManyPages(12, 1).Build(); },
         {"--timeout", "0.000001"},
         "time limit reached"},
        {"some pages only, their digests",
         [] { return ManyPages(12, 1).Build(); },
         {"--pages", "3-9", "--sha256"},
         "(7 images"},
        {"files named by page, small images skipped, distinct images only",
         [] {
             PdfWriter pdf;
             const int big = pdf.AddImage(2, 2, kGrey, "BBBB");
             for (int page = 0; page < 10; ++page)
                 pdf.AddImagePage({pdf.AddImage(1, 1, kGrey, std::string(1, char(page))), big,
                                   pdf.AddImage(3, 1, kGrey, std::string(3, char(page)))});
             return pdf.Build();
         },
         {"--name", "{title}-p{page}-{n}-{obj}", "--min-size", "2x1", "--unique"},
         "(11 images: 11 ppm; 9 repeated draws; 10 skipped as small)"},
        {"the same, every draw written: later shares name their files by the pattern",
         [] { return std::string(); },
         {"--name", "{title}-p{page}-{n}-{obj}", "--min-size", "2x1"},
         "10 skipped as small"},
        {"listed only, not written",
         [] { return ManyPages(10, 2).Build(); },
         {"--list"},
         "20 images"},
    };
}

TEST(PageSplit, SharesWriteAndReportWhatOneWorkerDoes) {
    std::string previous;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.reason);
        TempDir dir;
        const std::string bytes = row.build();
        if (!bytes.empty())
            previous = bytes; // an empty build: the row before's document
        ASSERT_TRUE(WriteFile(dir / "doc.pdf", previous));
        std::map<std::string, std::string> tree;
        std::string out, err;
        int status = -1;
        for (const char* jobs : {"1", "2", "3"}) {
            SCOPED_TRACE(std::string("-j ") + jobs);
            const std::string folder = std::string("out") + jobs;
            std::vector<std::string> args = {FOLINEX_EXPORT_TOOL, "-j", jobs, "-o", folder};
            args.insert(args.end(), row.options.begin(), row.options.end());
            if (std::find(row.options.begin(), row.options.end(), "--list") == row.options.end())
                args.push_back("--json");
            args.push_back("doc.pdf");
            const ChildRun run = RunChild(args, dir.path());
            if (jobs == std::string("1")) {
                tree = Tree(dir / folder);
                out = Normalized(run.out, folder);
                err = Normalized(run.err, folder);
                status = run.status;
                continue;
            }
            EXPECT_EQ(status, run.status);
            EXPECT_EQ(tree, Tree(dir / folder));
            EXPECT_EQ(out, Normalized(run.out, folder));
            EXPECT_EQ(err, Normalized(run.err, folder));
        }
        EXPECT_NE(std::string::npos, err.find(row.shows)) << err;
        EXPECT_FALSE(out.empty());
    }
}

// A batch of three with -j 3: the last two are cut (fewer left than workers), the first is not;
// the report stays in input order, and the three folders are those of -j 1.
TEST(PageSplit, SplitDocumentsReportInInputOrder) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "a.pdf", ManyPages(7, 2).Build()));
    ASSERT_TRUE(WriteFile(dir / "b.pdf", ManyPages(1, 1).Build()));
    ASSERT_TRUE(WriteFile(dir / "c.pdf", ManyPages(11, 1).Build()));
    std::string out1, err1;
    for (const char* jobs : {"1", "3"}) {
        const std::string folder = std::string("out") + jobs;
        const ChildRun run = RunChild({FOLINEX_EXPORT_TOOL, "-j", jobs, "--subfolders", "--json",
                                       "-o", folder, "a.pdf", "b.pdf", "c.pdf"},
                                      dir.path());
        ASSERT_EQ(0, run.status) << run.err;
        if (jobs == std::string("1")) {
            out1 = Normalized(run.out, folder);
            err1 = Normalized(run.err, folder);
            continue;
        }
        EXPECT_EQ(Tree(dir / "out1"), Tree(dir / folder));
        EXPECT_EQ(out1, Normalized(run.out, folder));
        EXPECT_EQ(err1, Normalized(run.err, folder));
    }
    EXPECT_EQ(29u, Tree(dir / "out1").size()) << "three folders, and 14 + 1 + 11 files";
}

// With few descriptors (its hard limit too) a later share keeps only as many files unnamed as
// half of them; the rest get hidden names, renamed by the coordinator, among the files it names
// itself: the folder is still -j 1's.
TEST(PageSplit, FilesPastTheDescriptorBudgetAreRenamedAmongThoseLinkedStraight) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "doc.pdf", ManyPages(30, 10).Build()));
    const ChildRun whole =
        RunChild({FOLINEX_EXPORT_TOOL, "-j", "1", "-o", "out1", "doc.pdf"}, dir.path());
    ASSERT_EQ(0, whole.status) << whole.err;
    std::vector<std::string> args = {FOLINEX_EXPORT_TOOL, "-j", "3", "-o", dir / "out3",
                                     dir / "doc.pdf"};
    std::vector<char*> argv = ExecPointers(args);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        const struct rlimit few = {64, 64}; // 32 kept at most, of the 100 files of a share
        if (setrlimit(RLIMIT_NOFILE, &few) == 0)
            execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(Tree(dir / "out1"), Tree(dir / "out3"));
    EXPECT_EQ(300u, Tree(dir / "out3").size());
}

// A stop signal while the later shares write (holding their files unnamed for their numbers, or
// under hidden names with --sha256): what is left is the files of the pages before the first
// share's stop, complete, under their final names, numbered without a gap, and no hidden file.
TEST(PageSplit, AStopLeavesOnlyCompleteFilesUnderFinalNames) {
    constexpr int kWidth = 400;
    PdfWriter pdf;
    const int image = pdf.AddImage(kWidth, kWidth, kRgb + " /Filter /FlateDecode",
                                   DeflateBytes(PseudoRandomBytes(kWidth * kWidth * 3, 7)));
    for (int page = 0; page < 400; ++page)
        pdf.AddImagePage({image});
    const struct {
        const char* reason;
        std::vector<std::string> options;
        const char* waitFor; // the start of a file's name in the output folder
    } rows[] = {
        {"the later shares hold their files unnamed", {}, "doc-002"},
        {"the later shares write under hidden names", {"--json", "--sha256"}, ".doc-share-"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        TempDir dir;
        ASSERT_TRUE(pdf.WriteTo(dir / "doc.pdf"));
        const std::string out = dir / "out";
        std::vector<std::string> args = {FOLINEX_EXPORT_TOOL, "-j", "3", "-o", out};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back(dir / "doc.pdf");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        setpgid(pid, pid);
        // Waits (without a bound on the time it takes) until the shares are well under way.
        bool bSeen = false;
        int status = 0;
        while (!bSeen && waitpid(pid, &status, WNOHANG) == 0) {
            for (const std::string& name : ListFolder(out))
                bSeen = bSeen || name.rfind(row.waitFor, 0) == 0;
            if (!bSeen)
                usleep(2000);
        }
        ASSERT_TRUE(bSeen) << "the run ended before its shares were under way";
        kill(-pid, SIGINT);
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(128 + SIGINT, WEXITSTATUS(status));
        const std::vector<std::string> files = ListFolder(out);
        const size_t size =
            ("P6\n" + std::to_string(kWidth) + " " + std::to_string(kWidth) + "\n255\n").size() +
            size_t(kWidth) * kWidth * 3;
        for (size_t k = 0; k < files.size(); ++k) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "doc-%03zu.ppm", k);
            EXPECT_EQ(expected, files[k]);
            struct stat st;
            ASSERT_EQ(0, stat((out + "/" + files[k]).c_str(), &st));
            EXPECT_EQ(size, static_cast<size_t>(st.st_size)) << files[k];
        }
        EXPECT_LT(files.size(), 400u) << "the run stopped early";
    }
}

// The whole documents' client of a split run in the test: what the split hands on.
class CRecordingInner : public CWorkerPool::CClient {
public:
    void Export(size_t, CExportProgress&, const std::function<void(const ImageRecord&)>&,
                ExportOutcome&) override {}
    void OnPages(size_t, int) override {}
    void OnPageDone(size_t, int) override {}
    void OnImage(size_t, const ImageRecord& record) override { files.push_back(record.file); }
    void OnWorkerLine(size_t, const std::string&) override {}
    void OnFinished(size_t, const ExportOutcome* outcome, const std::string&) override {
        bFinished = true;
        written = outcome ? outcome->WrittenCount() : -1;
        if (outcome)
            finished = *outcome;
    }
    std::vector<std::string> files;
    bool bFinished = false;
    int written = -2; // not finished
    ExportOutcome finished;
};

// The merge in the coordinator, with the shares' reports made up: the first share's file stays
// as written, the second's are renamed on from its numbers; with more records than the bound,
// the later share's files are removed and the document goes to a second pass, whole.
TEST(PageSplit, TooManyRecordsToHoldSendTheDocumentToBeExportedWhole) {
    using CInner = CRecordingInner;
    for (const size_t bound : {size_t(10), size_t(3)}) {
        SCOPED_TRACE(bound);
        TempDir dir;
        CInner inner;
        CDocumentSplit split(inner, {dir / "doc"}, 2, true, false, 100, "", nullptr, bound);
        ASSERT_EQ(2u, split.JobCount());
        const auto record = [](const std::string& file, int number) {
            ImageRecord r;
            r.number = number;
            r.file = file;
            r.bWritten = true;
            return r;
        };
        ASSERT_TRUE(WriteFile(dir / "doc-000.ppm", "first"));
        split.OnImage(0, record(dir / "doc-000.ppm", 0));
        for (int k = 0; k < 4; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "-%03d.ppm", k);
            ASSERT_TRUE(WriteFile(split.HiddenRoot(0, 1) + name, std::to_string(k)));
            split.OnImage(1, record(split.HiddenRoot(0, 1) + name, k));
        }
        ExportOutcome clean;
        split.OnFinished(0, &clean, "");
        split.OnFinished(1, &clean, "");
        if (bound == 10) {
            EXPECT_EQ(5, inner.written);
            EXPECT_EQ(std::vector<std::string>({"doc-000.ppm", "doc-001.ppm", "doc-002.ppm",
                                                "doc-003.ppm", "doc-004.ppm"}),
                      ListFolder(dir.path()));
            EXPECT_EQ("3", ReadFile(dir / "doc-004.ppm"));
            EXPECT_EQ(dir / "doc-004.ppm", inner.files.back());
            EXPECT_FALSE(split.NextPass(0));
        } else {
            EXPECT_EQ(-2, inner.written) << "held for the second pass";
            EXPECT_TRUE(inner.files.empty());
            EXPECT_EQ(std::vector<std::string>({"doc-000.ppm"}), ListFolder(dir.path()));
            EXPECT_TRUE(split.NextPass(0));
            EXPECT_EQ(1u, split.JobCount());
        }
    }
}

// The shares run in this process, their files written through ImageFile as the export writes
// them: a later share whose every earlier share ended clean links its files straight to their
// final names before the coordinator sees a record, so the merge has nothing to rename; in
// every other case its files get hidden names that the coordinator renames (or, when the
// document is exported again whole, removes) as before.
TEST(PageSplit, ALaterShareNamesItsFilesItselfOnlyOnceItsNumbersAreKnown) {
    using CInner = CRecordingInner;
    class CProgress : public CExportProgress {
    public:
        void OnDocumentPages(int) override {}
        void OnPageDone(int) override {}
        bool ShouldStop() override { return bStop; }
        bool bStop = false;
    };
    enum class First { NotBegun, Running, EndsWhileWaited, EndedClean, EndedFailed };
    const struct {
        const char* reason;
        First first; // where share 0 is as share 1 ends its pages
        bool bUnique, bStop;
        double timeLimit;
        bool bDirect; // share 1's files named straight
    } rows[] = {
        {"the share before ended clean", First::EndedClean, false, false, 0, true},
        {"it ends while the later share waits", First::EndsWhileWaited, false, false, 0, true},
        {"the share before failed a page: no number comes", First::EndedFailed, false, false, 0,
         false},
        {"the share before has not begun: not waited on", First::NotBegun, false, false, 0, false},
        {"distinct images only: numbers depend on earlier objects", First::EndedClean, true,
         false, 0, false},
        {"a stop while waiting", First::Running, false, true, 0, false},
        {"the time limit passed while waiting", First::Running, false, false, 1e-6, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        TempDir dir;
        CInner inner;
        const std::string root = dir / "doc";
        const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        std::vector<ImageRecord> sent[2];
        // Share 0 writes one image, share 1 three, as the export does (keeper: the share's).
        const auto exportShare = [&](size_t, const std::string& shareRoot, int share, int,
                                     double, CExportProgress&,
                                     const std::function<void(const ImageRecord&)>& onImage,
                                     CFileKeeper* keeper, ExportOutcome&) {
            for (int k = 0; k < (share == 0 ? 1 : 3); ++k) {
                ImageRecord record;
                record.page = share + 1;
                record.number = k;
                record.file = ImageName(shareRoot, "", record.page, k, -1, ImageKind::Ppm);
                record.bWritten = true;
                ImageFile file;
                const std::string bytes = "share " + std::to_string(share) + " image " +
                                          std::to_string(k);
                ASSERT_TRUE(file.Open(record.file.substr(record.file.rfind('/') + 1), folder,
                                      nullptr, keeper));
                ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
                ASSERT_TRUE(file.Commit());
                onImage(record);
            }
        };
        CDocumentSplit split(inner, {root}, 2, true, row.bUnique, 100, "", exportShare);
        split.SetTimeLimit(row.timeLimit);
        ASSERT_EQ(2u, split.JobCount());
        CProgress progress;
        progress.bStop = row.bStop;
        ExportOutcome outcome, failed;
        failed.failedPages.push_back({1, "contents cannot be read"});
        const auto runShare = [&](int share) {
            split.Export(static_cast<size_t>(share), progress,
                         [&sent, share](const ImageRecord& record) {
                             sent[share].push_back(record);
                         },
                         outcome);
        };
        // The coordinator's side of share 0: its records, then its end.
        const auto endFirst = [&](const ExportOutcome& how) {
            for (const ImageRecord& record : sent[0])
                split.OnImage(0, record);
            split.OnFinished(0, &how, "");
        };
        if (row.first != First::NotBegun)
            runShare(0);
        if (row.first == First::EndedClean)
            endFirst(outcome);
        if (row.first == First::EndedFailed)
            endFirst(failed);
        std::thread ender;
        if (row.first == First::EndsWhileWaited)
            ender = std::thread([&] { endFirst(ExportOutcome()); });
        runShare(1);
        if (ender.joinable())
            ender.join();
        ASSERT_EQ(3u, sent[1].size());
        // What share 1 left before the coordinator saw any of its records.
        std::vector<std::string> final = {"doc-001.ppm", "doc-002.ppm", "doc-003.ppm"};
        std::vector<std::string> left;
        if (row.first != First::NotBegun)
            left.push_back("doc-000.ppm");
        for (size_t k = 0; k < 3; ++k) {
            const std::string name = sent[1][k].file.substr(dir.path().size() + 1);
            if (row.bDirect)
                EXPECT_EQ(final[k], name);
            else
                EXPECT_EQ(0u, name.rfind(".doc-share-", 0)) << name;
            EXPECT_EQ("share 1 image " + std::to_string(k), ReadFile(sent[1][k].file));
            left.push_back(name);
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, ListFolder(dir.path())) << "each file under one name";
        if (row.first == First::NotBegun)
            runShare(0);
        if (row.first == First::NotBegun || row.first == First::Running)
            endFirst(outcome);
        for (const ImageRecord& record : sent[1])
            split.OnImage(1, record);
        ExportOutcome clean;
        split.OnFinished(1, &clean, "");
        close(folder);
        if (row.first == First::EndedFailed) {
            EXPECT_FALSE(inner.bFinished);
            EXPECT_TRUE(split.NextPass(0)) << "exported again whole";
            EXPECT_TRUE(ListFolder(dir.path()).empty()) << "the split's files all removed";
            continue;
        }
        EXPECT_TRUE(inner.bFinished);
        EXPECT_FALSE(split.NextPass(0));
        final.insert(final.begin(), "doc-000.ppm");
        EXPECT_EQ(final, ListFolder(dir.path())) << "no hidden file left";
        ASSERT_EQ(4u, inner.files.size());
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(dir / final[k], inner.files[k]);
            EXPECT_EQ("share " + std::string(k == 0 ? "0" : "1") + " image " +
                          std::to_string(k == 0 ? 0 : k - 1),
                      ReadFile(dir / final[k]));
        }
    }
}

// A document whose shares all fail before any page (as the whole export would) and one whose only
// problems are capped draws are settled from the shares; other problems send it to be exported
// again whole.
TEST(PageSplit, ASecondPassOnlyWhereTheSharesCannotTellTheWholeExport) {
    using CInner = CRecordingInner;
    const auto failing = [](DocumentFailure failure) {
        ExportOutcome o;
        o.failure = failure;
        o.failureText = "why";
        return o;
    };
    const auto withPage = [](int page, const std::string& reason) {
        ExportOutcome o;
        o.pageCount = 2;
        o.pagesDrawn = 1;
        o.failedPages.push_back({page, reason});
        return o;
    };
    const struct {
        const char* reason;
        ExportOutcome first, second;
        bool bSecondPass;
    } rows[] = {
        {"a password is needed: every share fails so", failing(DocumentFailure::NeedsPassword),
         failing(DocumentFailure::NeedsPassword), false},
        {"it cannot be opened", failing(DocumentFailure::CannotOpen),
         failing(DocumentFailure::CannotOpen), false},
        {"damaged: the whole export may rescue images", failing(DocumentFailure::Damaged),
         failing(DocumentFailure::Damaged), true},
        {"draws capped on a page of each share", withPage(1, DrawCapReason(1, 3, 10)),
         withPage(2, DrawCapReason(2, 3, 10) + "; " + DrawCapReason(2, 4, 10).substr(8)), false},
        {"a page that failed otherwise", withPage(1, "Page 1: contents cannot be read"),
         ExportOutcome(), true},
        {"capped draws and another problem on one page",
         withPage(1, DrawCapReason(1, 3, 10) + "; contents cannot be read"), ExportOutcome(),
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        TempDir dir;
        CInner inner;
        CDocumentSplit split(inner, {dir / "doc"}, 2, true, false, 100, "", nullptr);
        ASSERT_EQ(2u, split.JobCount());
        split.OnFinished(0, &row.first, "");
        split.OnFinished(1, &row.second, "");
        EXPECT_EQ(!row.bSecondPass, inner.bFinished);
        EXPECT_EQ(row.bSecondPass, split.NextPass(0));
        if (row.bSecondPass)
            continue;
        EXPECT_EQ(row.first.failure, inner.finished.failure);
        EXPECT_EQ(row.first.failedPages.size() + row.second.failedPages.size(),
                  inner.finished.failedPages.size());
    }
}

// Which documents are cut: those fewer than the workers from the end, into one share a worker.
TEST(PageSplit, OnlyTheLastDocumentsAreCut) {
    struct Case {
        const char* reason;
        size_t documents;
        int workers;
        bool bSplit;
        size_t jobs;
    } cases[] = {
        {"one worker never cuts", 3, 1, true, 3},
        {"one document, three workers: three shares", 1, 3, true, 3},
        {"three documents, two workers: the last in two", 3, 2, true, 4},
        {"two documents, four workers: both in four", 2, 4, true, 8},
        {"cutting turned off (the single-document form)", 1, 4, false, 1},
    };
    class CNoClient : public CWorkerPool::CClient {
        void Export(size_t, CExportProgress&, const std::function<void(const ImageRecord&)>&,
                    ExportOutcome&) override {}
        void OnPages(size_t, int) override {}
        void OnPageDone(size_t, int) override {}
        void OnImage(size_t, const ImageRecord&) override {}
        void OnWorkerLine(size_t, const std::string&) override {}
        void OnFinished(size_t, const ExportOutcome*, const std::string&) override {}
    } inner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const CDocumentSplit split(inner, std::vector<std::string>(c.documents, "out/doc"),
                                   c.workers, c.bSplit, false, 100, "", nullptr);
        EXPECT_EQ(c.jobs, split.JobCount());
    }
}

} // namespace
