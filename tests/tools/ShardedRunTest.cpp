// Sharded runs and their reports: --shard auto/N reads the share from a scheduler's variable,
// a share's summary records the list it is a share of, --report writes the report through
// FILE.part (so --resume FILE --report FILE continues a run cut short), and --merge puts the
// shares' reports together only when they are every share of one list once.
#include "ExportToolFront.h"
#include "ShardList.h"

#include "PdfWriter.h"
#include "TempDir.h"
#include "ToolInProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The report's lines with the times (which differ from run to run) set to 0, "resumed" left
// out, and the summary's shard record left out (a whole run has none).
std::vector<std::string> Comparable(const std::string& report) {
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(line);
        nlohmann::ordered_json& object = parsed.contains("summary") ? parsed["summary"] : parsed;
        if (object.contains("elapsed") && !object["elapsed"].is_null())
            object["elapsed"] = 0;
        object.erase("resumed");
        object.erase("shard");
        lines.push_back(parsed.dump());
    }
    return lines;
}

nlohmann::json SummaryOf(const std::string& report) {
    const size_t end = report.rfind('\n', report.size() - 2);
    return nlohmann::json::parse(report.substr(end == std::string::npos ? 0 : end + 1))["summary"];
}

// Nine one-image documents in in/ and in/sub/, and a broken one, sorted as the tool lists them.
void WriteDocuments(const TempDir& tmp, bool bBroken = true) {
    ASSERT_EQ(mkdir((tmp / "in").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tmp / "in/sub").c_str(), 0755), 0);
    for (int n = 0; n < 9; ++n) {
        PdfWriter pdf;
        pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                       std::string(1, static_cast<char>(n * 20)))});
        ASSERT_TRUE(
            pdf.WriteTo(tmp / ((n < 5 ? "in/d" : "in/sub/d") + std::to_string(n) + ".pdf")));
    }
    if (bBroken) {
        ASSERT_TRUE(WriteFile(tmp / "in/sub/e-broken.pdf", "%PDF-1.4 broken"));
    }
}

// Sets or unsets environment variables for the scope of one row.
class CEnvironment {
public:
    explicit CEnvironment(const std::vector<std::pair<std::string, const char*>>& values) {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name.c_str());
            m_before.emplace_back(name, before ? std::string(before) : std::string("\x01"));
            if (value)
                setenv(name.c_str(), value, 1);
            else
                unsetenv(name.c_str());
        }
    }
    ~CEnvironment() {
        for (const auto& [name, value] : m_before) {
            if (value == "\x01")
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> m_before;
};

TEST(ShardList, AutoIndexComesFromTheSchedulersVariable) {
    const struct {
        const char* slurm;
        const char* kubernetes;
        int index; // -1: refused
        const char* error;
        const char* reason;
    } rows[] = {
        {"2", nullptr, 2, "", "a Slurm array task"},
        {nullptr, "3", 3, "", "a Kubernetes completion index"},
        {"1", "1", 1, "", "both, agreeing"},
        {"0", nullptr, 0, "", "the first share"},
        {nullptr, nullptr, -1,
         "--shard auto/4: needs the share's index from 0 to 3 in SLURM_ARRAY_TASK_ID (a Slurm job "
         "array) or JOB_COMPLETION_INDEX (a Kubernetes Indexed Job); neither is set",
         "neither set"},
        {"4", nullptr, -1, "--shard auto/4: SLURM_ARRAY_TASK_ID is \"4\", not a share from 0 to 3",
         "past the last share (an array larger than N)"},
        {nullptr, "-1", -1,
         "--shard auto/4: JOB_COMPLETION_INDEX is \"-1\", not a share from 0 to 3",
         "not a whole number"},
        {"", nullptr, -1, "--shard auto/4: SLURM_ARRAY_TASK_ID is \"\", not a share from 0 to 3",
         "set but empty"},
        {"1", "2", -1,
         "--shard auto/4: SLURM_ARRAY_TASK_ID (1) and JOB_COMPLETION_INDEX (2) disagree",
         "two schedulers' indexes that differ"},
    };
    for (const auto& row : rows) {
        const auto lookup = [&row](const char* name) -> const char* {
            return std::string(name) == "SLURM_ARRAY_TASK_ID" ? row.slurm : row.kubernetes;
        };
        int index = -1;
        std::string error;
        EXPECT_EQ(ResolveAutoShard(4, lookup, index, error), row.index >= 0) << row.reason;
        if (row.index >= 0) {
            EXPECT_EQ(index, row.index) << row.reason;
        }
        EXPECT_EQ(error, row.error) << row.reason;
    }
}

TEST(ShardList, DigestIsOverTheInputsInOrderEachEndedByNul) {
    // sha256 of "a.pdf\0dir/b.pdf\0", of "", and of the same two in the other order.
    EXPECT_EQ(ListSha256({"a.pdf", "dir/b.pdf"}),
              "b543c64108221fd405dce83083a881a456f83ea825cbffbb6f3fec2c6d380d3f");
    EXPECT_EQ(ListSha256({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ListSha256({"dir/b.pdf", "a.pdf"}),
              "36cd8b0d1db59c88c145e411cc9d06c9948e1538b9a65051392d093a6ff3e041");
    // The NUL keeps lists whose names join alike apart.
    EXPECT_NE(ListSha256({"ab", "c"}), ListSha256({"a", "bc"}));
}

// --shard auto/4 with either variable exports what --shard K/4 exports, and the summary records
// the share and the list.
TEST(ShardedRun, AutoPicksTheSharesOfKAndTheSummaryRecordsTheList) {
    TempDir tmp;
    WriteDocuments(tmp);
    const std::string in = tmp / "in";
    std::vector<std::string> list;
    for (const char* name : {"d0", "d1", "d2", "d3", "d4", "sub/d5", "sub/d6", "sub/d7", "sub/d8"})
        list.push_back(in + "/" + name + ".pdf");
    list.push_back(in + "/sub/e-broken.pdf");
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("share " + std::to_string(k));
        const std::string index = std::to_string(k);
        const InProcessRun given =
            RunToolInProcess({"--json", "-r", "-o", tmp / ("k" + index), "--shard", index + "/4", in});
        const std::vector<std::string> expected = Comparable(given.out);
        ASSERT_EQ(expected.size(), (k < 2 ? 3u : 2u) + 1) << given.out;
        for (const char* variable : {"SLURM_ARRAY_TASK_ID", "JOB_COMPLETION_INDEX"}) {
            CEnvironment neither(
                {{"SLURM_ARRAY_TASK_ID", nullptr}, {"JOB_COMPLETION_INDEX", nullptr}});
            CEnvironment one({{std::string(variable), index.c_str()}});
            const InProcessRun automatic =
                RunToolInProcess({"--json", "-r", "-o", tmp / ("k" + index), "--shard", "auto/4", in});
            EXPECT_EQ(automatic.status, given.status) << variable << automatic.err;
            EXPECT_EQ(Comparable(automatic.out), expected) << variable;
        }
        const nlohmann::json shard = SummaryOf(given.out)["shard"];
        EXPECT_EQ(shard["index"], k);
        EXPECT_EQ(shard["count"], 4);
        EXPECT_EQ(shard["list_documents"], list.size());
        EXPECT_EQ(shard["list_sha256"], ListSha256(list));
    }
    EXPECT_FALSE(
        SummaryOf(RunToolInProcess({"--json", "-r", "-o", tmp / "whole", in}).out).contains("shard"))
        << "an unsharded run records no share";
    CEnvironment none({{"SLURM_ARRAY_TASK_ID", nullptr}, {"JOB_COMPLETION_INDEX", nullptr}});
    const InProcessRun unset = RunToolInProcess({"--json", "-o", tmp / "none", "--shard", "auto/4", in});
    EXPECT_EQ(unset.status, kExitUsage);
    EXPECT_NE(unset.err.find("SLURM_ARRAY_TASK_ID"), std::string::npos) << unset.err;
    EXPECT_FALSE(std::ifstream(tmp / "none").good()) << "refused before any output";
}

// --report writes the --json lines to its file; --resume FILE --report FILE reads the earlier
// report (and the FILE.part a run cut short left) while writing the new one.
TEST(ReportFile, ResumesFromAndWritesToTheSameFile) {
    TempDir tmp;
    WriteDocuments(tmp, false);
    const std::string in = tmp / "in", report = tmp / "report.jsonl";
    const std::string part = report + ".part";
    const InProcessRun fresh = RunToolInProcess({"--json", "-r", "-o", tmp / "out", in});
    ASSERT_EQ(fresh.status, 0) << fresh.err;

    // Neither FILE nor FILE.part: the first run of a share.
    InProcessRun run = RunToolInProcess({"-r", "-o", tmp / "out", "--resume", report, "--report", report, in});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.empty()) << "standard output stays free";
    EXPECT_EQ(Comparable(ReadFile(report)), Comparable(fresh.out));
    EXPECT_FALSE(std::ifstream(part).good());
    EXPECT_EQ(ListFolder(tmp.path()), (std::vector<std::string>{"in", "out", "report.jsonl"}))
        << "no temporary is left";

    // Its whole report: every document is taken from it, and it is replaced by the new one.
    const std::string whole = ReadFile(report);
    run = RunToolInProcess({"-r", "-o", tmp / "out", "--resume", report, "--report", report, in});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SummaryOf(ReadFile(report))["resumed"], 9);
    EXPECT_EQ(Comparable(ReadFile(report)), Comparable(fresh.out));

    // A run cut short: FILE.part holds its first lines, the last one cut; FILE is gone.
    std::vector<std::string> lines;
    std::istringstream split(whole);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    ASSERT_EQ(unlink(report.c_str()), 0);
    ASSERT_TRUE(WriteFile(part, lines[0] + "\n" + lines[1] + "\n" + lines[2].substr(0, 40)));
    run = RunToolInProcess({"-r", "-o", tmp / "out", "--resume", report, "--report", report, in});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SummaryOf(ReadFile(report))["resumed"], 2) << run.err;
    EXPECT_NE(run.err.find("1 unreadable lines"), std::string::npos) << run.err;
    EXPECT_EQ(Comparable(ReadFile(report)), Comparable(fresh.out));
    EXPECT_FALSE(std::ifstream(part).good()) << "renamed over FILE at the end";

    // FILE and a later FILE.part: both are read, the part's lines after the report's.
    ASSERT_TRUE(WriteFile(report, lines[0] + "\n"));
    ASSERT_TRUE(WriteFile(part, lines[3] + "\n"));
    run = RunToolInProcess({"-r", "-o", tmp / "out", "--resume", report, "--report", report, in});
    EXPECT_EQ(SummaryOf(ReadFile(report))["resumed"], 2) << run.err;

    // A run refused before its first document leaves FILE alone and no temporary.
    const std::string before = ReadFile(report);
    ASSERT_TRUE(WriteFile(tmp / "file", "x"));
    run = RunToolInProcess({"-r", "-o", tmp / "file", "--resume", report, "--report", report, in});
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_EQ(ReadFile(report), before);
    EXPECT_EQ(ListFolder(tmp.path()),
              (std::vector<std::string>{"file", "in", "out", "report.jsonl"}));

    // Another REPORT that is not there is still an error; so is a report folder that is not.
    run = RunToolInProcess({"-r", "-o", tmp / "out", "--resume", tmp / "other", "--report", report, in});
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find("cannot read the report " + tmp / "other"), std::string::npos)
        << run.err;
    run = RunToolInProcess({"-r", "-o", tmp / "out", "--report", tmp / "missing/r.jsonl", in});
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find("cannot write the report " + tmp / "missing/r.jsonl" +
                           ": No such file or directory"),
              std::string::npos)
        << run.err;
}

// What --merge accepts and what it refuses, over the reports of real shard runs.
TEST(ReportMerge, TakesEveryShareOfOneListOnceAndNamesTheRest) {
    TempDir tmp;
    WriteDocuments(tmp);
    const std::string in = tmp / "in";
    const InProcessRun single = RunToolInProcess({"--json", "-r", "-o", tmp / "out", in});
    ASSERT_EQ(single.status, 1) << "the broken document fails";
    ASSERT_TRUE(WriteFile(tmp / "whole.jsonl", single.out));
    std::map<std::string, std::string> reports; // by name
    for (int k = 0; k < 4; ++k) {
        const std::string name = "r" + std::to_string(k);
        RunToolInProcess({"-r", "-o", tmp / "out", "--shard", std::to_string(k) + "/4", "--report",
                 tmp / name, in});
        reports[name] = ReadFile(tmp / name);
        // The shares of another list: the same folder without its broken document.
        RunToolInProcess({"-r", "-o", tmp / "out", "--shard", std::to_string(k) + "/4", "--report",
                 tmp / ("o" + std::to_string(k)), tmp / "in/d0.pdf", tmp / "in/d1.pdf",
                 tmp / "in/d2.pdf", tmp / "in/d3.pdf", tmp / "in/d4.pdf", tmp / "in/sub/d5.pdf",
                 tmp / "in/sub/d6.pdf", tmp / "in/sub/d7.pdf", tmp / "in/sub/d8.pdf"});
    }
    const std::string r3 = reports["r3"];
    const size_t summaryAt = r3.rfind("{\"summary\"");
    ASSERT_TRUE(WriteFile(tmp / "cut", r3.substr(0, summaryAt)));
    ASSERT_TRUE(WriteFile(tmp / "twice", r3 + r3));
    // Share 1's two documents in the wrong order.
    const std::string r1 = reports["r1"];
    const size_t second = r1.find('\n') + 1, third = r1.find('\n', second) + 1;
    ASSERT_TRUE(WriteFile(tmp / "swapped", r1.substr(second, third - second) +
                                               r1.substr(0, second) + r1.substr(third)));
    // Share 2 stopped by SIGINT after its first document.
    nlohmann::ordered_json stopped =
        nlohmann::ordered_json::parse(reports["r2"].substr(reports["r2"].rfind("{\"summary\"")));
    stopped["summary"]["documents"] = 1;
    stopped["summary"]["interrupted"] = true;
    ASSERT_TRUE(WriteFile(tmp / "stopped", reports["r2"].substr(0, reports["r2"].find('\n') + 1) +
                                               stopped.dump() + "\n"));

    const struct {
        std::vector<std::string> reports;
        int status;
        std::vector<std::string> errs; // each on standard error
        const char* reason;
    } rows[] = {
        {{"r0", "r1", "r2", "r3"},
         1,
         {"  damaged (1):\n    " + in + "/sub/e-broken.pdf: "},
         "every share once; the broken document failed"},
        {{"r3", "r1", "r0", "r2"},
         1,
         {"Merged 4 shares: 10 documents (9 done, 0 with problems, 1 failed)\n"},
         "in any order"},
        {{"o0", "o1", "o2", "o3"},
         0,
         {"Merged 4 shares: 9 documents (9 done, 0 with problems, 0 failed)\n"},
         "complete, nothing failed"},
        {{"r0", "r1", "r1", "r3"},
         4,
         {"--merge: share 1/4 given twice: " + tmp / "r1" + ", " + tmp / "r1" + "\n",
          "--merge: share 2/4 missing\n"},
         "K = 0 1 1 3"},
        {{"r0", "r1", "r3"}, 4, {"--merge: share 2/4 missing\n"}, "a share missing"},
        {{"r0", "r1", "r2", "o3"},
         4,
         {"--merge: " + tmp / "o3" + ": share 3/4 of another list", "share 3/4 missing"},
         "a share of another list"},
        {{"r0", "r1", "r2", "cut"},
         4,
         {"--merge: " + tmp / "cut" + ": no summary line, its run was cut short",
          "share 3/4 missing"},
         "a report cut short (SIGKILL)"},
        {{"r0", "r1", "r2", "twice"}, 4, {": more than one run's report"}, "concatenated reports"},
        {{"r0", "swapped", "r2", "r3"}, 4, {"list_sha256 differs"}, "documents out of place"},
        {{"r0", "r1", "stopped", "r3"},
         4,
         {"--merge: " + tmp / "stopped" +
          ": share 2/4 was interrupted: it holds 1 of its 2 documents"},
         "an interrupted share"},
        {{"whole.jsonl"}, 1, {"Merged 1 share: 10 documents"}, "an unsharded run alone is whole"},
        {{"whole.jsonl", "r0", "r1", "r2", "r3"},
         4,
         {"--merge: " + tmp / "whole.jsonl" + ": not a share (its run had no --shard)"},
         "an unsharded run with shares"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        std::vector<std::string> args{"--merge"};
        for (const std::string& name : row.reports)
            args.push_back(tmp / name);
        const InProcessRun merged = RunToolInProcess(args);
        EXPECT_EQ(merged.status, row.status) << merged.err;
        for (const std::string& err : row.errs)
            EXPECT_NE(merged.err.find(err), std::string::npos) << merged.err;
        if (row.status == 4) {
            EXPECT_TRUE(merged.out.empty()) << "nothing merged";
            continue;
        }
        if (row.reports.front()[0] == 'o')
            continue;
        // The report of one run over the list, and its summary's counts.
        EXPECT_EQ(Comparable(merged.out), Comparable(single.out));
        if (row.reports.size() > 1) {
            const nlohmann::json shard = SummaryOf(merged.out)["shard"];
            EXPECT_EQ(shard["index"], 0);
            EXPECT_EQ(shard["count"], 1);
            EXPECT_EQ(shard["list_documents"], 10);
            EXPECT_EQ(shard["list_sha256"], SummaryOf(reports["r0"])["shard"]["list_sha256"]);
        }
    }
    // --report takes the merged report; a set that is not whole leaves it alone.
    InProcessRun merged = RunToolInProcess(
        {"--merge", "--report", tmp / "merged", tmp / "r0", tmp / "r1", tmp / "r2", tmp / "r3"});
    EXPECT_EQ(merged.status, 1);
    EXPECT_TRUE(merged.out.empty());
    EXPECT_EQ(Comparable(ReadFile(tmp / "merged")), Comparable(single.out));
    merged = RunToolInProcess({"--merge", "--report", tmp / "merged", tmp / "r0"});
    EXPECT_EQ(merged.status, 4);
    EXPECT_EQ(Comparable(ReadFile(tmp / "merged")), Comparable(single.out));
    // The merged report is a whole list of its own.
    EXPECT_EQ(RunToolInProcess({"--merge", tmp / "merged"}).status, 1);
    EXPECT_EQ(RunToolInProcess({"--merge", tmp / "missing"}).status, kExitUsage);
    EXPECT_EQ(RunToolInProcess({"--merge", "-j", "2", tmp / "r0"}).status, kExitUsage);
}

} // namespace
