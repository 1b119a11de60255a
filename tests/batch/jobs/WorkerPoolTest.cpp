// The worker pool with a worker program started by exec (as the dialog runs it), against a
// stand-in program whose documents crash, block, or break the wire: each fails its own document
// with its reason, and the jobs after it run.
#include "CStopFlag.h"
#include "CWorkerPool.h"
#include "ExportOutcome.h"
#include "SimplePdf.h"
#include "StatusLine.h"
#include "TempDir.h"
#include "WorkerWire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Jobs of one pool: input paths under one output folder; keeps what came back.
class CJobs : public CWorkerPool::CClient {
public:
    CJobs(const std::vector<std::string>& inputs, const std::string& out, CStopFlag* stopOnPage)
        : m_inputs(inputs), m_out(out), m_pStop(stopOnPage) {}

    // With a worker program set, the pool has to ask for JobPayload instead. ADD_FAILURE marks the
    // test as failed but does not end it, so the outcomes are still compared.
    void Export(size_t, CExportProgress&, const std::function<void(const ImageRecord&)>&,
                ExportOutcome&) override {
        ADD_FAILURE() << "a worker program was asked for; nothing is forked";
    }
    std::string JobPayload(size_t index) override {
        WorkerJob job;
        job.input = m_inputs[index];
        // For a path ending in "/after-crash.pdf" this keeps "after-crash.pdf", and cutting at the
        // last dot gives the root "after-crash" under the output folder. In a path without a
        // slash, npos + 1 wraps to 0 and the whole path is the name.
        const std::string name = job.input.substr(job.input.rfind('/') + 1);
        job.root = m_out + "/" + name.substr(0, name.rfind('.'));
        job.options.outputFolder = m_out;
        return EncodeWorkerJob(job);
    }
    void OnPages(size_t, int) override {}
    void OnPageDone(size_t, int) override {
        // The stop comes while the worker is inside its document.
        if (m_pStop)
            m_pStop->Request();
    }
    void OnImage(size_t, const ImageRecord&) override {}
    // Only sizes are kept: the longest call shows the bound on one piece, and the sum shows
    // whether bytes were lost between pieces.
    void OnWorkerLine(size_t, const std::string& line) override {
        longestLine = std::max(longestLine, line.size());
        lineBytes += line.size();
    }
    void OnFinished(size_t index, const ExportOutcome* outcome, const std::string& crash) override {
        // ASSERT_NE returns from this method, so a job without an outcome leaves no entry in the
        // map, and the size checks in the tests notice that too.
        ASSERT_NE(outcome, nullptr) << crash;
        outcomes[index] = *outcome;
    }

    // Keyed by job index. Reading a missing index with [] would insert a default outcome, so the
    // tests assert the size before they read.
    std::map<size_t, ExportOutcome> outcomes;
    size_t longestLine = 0;
    size_t lineBytes = 0;

private:
    std::vector<std::string> m_inputs;
    std::string m_out;
    // Not owned, and null when nothing is to be stopped.
    CStopFlag* m_pStop;
};

struct BrokenWorkerCase {
    const char* title;
    DocumentFailure failure;
    const char* reasonCode;
    const char* text; // part of the failure text
    const char* reason;
};

TEST(WorkerPoolProgram, ABrokenWorkerFailsItsDocumentOnlyAndTheNextOneRuns) {
    const BrokenWorkerCase cases[] = {
        {"crash", DocumentFailure::EngineCrash, kReasonEngineCrash, "killed by signal 11",
         "an engine crash has a reason of its own"},
        {"garbage", DocumentFailure::ProcessEnded, kReasonProcessEnded, "malformed report",
         "bytes that are no report"},
        {"huge", DocumentFailure::ProcessEnded, kReasonProcessEnded, "malformed report",
         "a length past the bound is refused at once, not waited for"},
        {"midrecord", DocumentFailure::ProcessEnded, kReasonProcessEnded,
         "ended with status 0 before it reported", "a report cut short by the worker's end"},
    };
    TempDir tmp;
    const std::string out = tmp / "out";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    std::vector<std::string> inputs;
    for (const BrokenWorkerCase& c : cases) {
        // Inputs go in pairs, the broken document at 2k and its follower at 2k + 1. Only the
        // follower is written to disk; the broken one exists as a name alone.
        inputs.push_back(tmp / (std::string(c.title) + ".pdf"));
        inputs.push_back(tmp / (std::string("after-") + c.title + ".pdf"));
        WritePdf(inputs.back());
    }
    CJobs jobs(inputs, out, nullptr);
    CStopFlag stop;
    CWorkerPool pool(jobs, 1, stop);
    pool.SetWorkerProgram(FOLINEX_STAND_IN_WORKER);
    // The run as a whole returns 0 although four documents fail: a broken worker shows in its
    // document's outcome, not in this result.
    EXPECT_EQ(pool.Run(inputs.size()), 0);
    ASSERT_EQ(jobs.outcomes.size(), inputs.size());
    for (size_t k = 0; k < std::size(cases); ++k) {
        const BrokenWorkerCase& c = cases[k];
        const ExportOutcome& broken = jobs.outcomes[2 * k];
        EXPECT_EQ(broken.failure, c.failure) << c.reason;
        EXPECT_EQ(ReasonCode(broken, false), c.reasonCode) << c.reason;
        EXPECT_NE(broken.failureText.find(c.text), std::string::npos)
            << c.reason << ": " << broken.failureText;
        const ExportOutcome& next = jobs.outcomes[2 * k + 1];
        EXPECT_TRUE(next.IsClean()) << c.reason << ": " << next.failureText;
        EXPECT_EQ(next.WrittenCount(), 1) << c.reason;
    }
}

TEST(WorkerPoolProgram, ALineWithoutEndComesInPiecesOfABoundedSize) {
    TempDir tmp;
    const std::string out = tmp / "out";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    WritePdf(tmp / "chatter.pdf");
    CJobs jobs({tmp / "chatter.pdf"}, out, nullptr);
    CStopFlag stop;
    CWorkerPool pool(jobs, 1, stop);
    pool.SetWorkerProgram(FOLINEX_STAND_IN_WORKER);
    EXPECT_EQ(pool.Run(1), 0);
    ASSERT_EQ(jobs.outcomes.size(), 1u);
    EXPECT_TRUE(jobs.outcomes[0].IsClean()) << jobs.outcomes[0].failureText;
    EXPECT_EQ(jobs.longestLine, CWorkerPool::kMaxLineBytes);
    // The pieces add up to 300 * 1024 = 307200 bytes, so cutting the line drops nothing.
    EXPECT_EQ(jobs.lineBytes, 300u << 10) << "nothing lost";
}

TEST(WorkerPoolProgram, AStopEndsAWorkerThatDoesNotStopAfterTheGrace) {
    TempDir tmp;
    const std::string out = tmp / "out";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    WritePdf(tmp / "later.pdf");
    CStopFlag stop;
    // The jobs and the pool share one flag: OnPageDone raises it during the first document, and
    // the pool has to act on it. later.pdf is a real file, so a missing input cannot be why it has
    // no outcome.
    CJobs jobs({tmp / "block.pdf", tmp / "later.pdf"}, out, &stop);
    CWorkerPool pool(jobs, 1, stop);
    pool.SetWorkerProgram(FOLINEX_STAND_IN_WORKER);
    // The stand-in blocks every signal after page 1: only the kill after the grace ends it.
    EXPECT_EQ(pool.Run(2), SIGTERM);
    ASSERT_EQ(jobs.outcomes.size(), 1u) << "the next document never starts";
    const ExportOutcome& blocked = jobs.outcomes[0];
    // The worker is killed here too, but because of the stop, so the failure is Aborted and not
    // EngineCrash as for the worker that crashed by itself.
    EXPECT_EQ(blocked.failure, DocumentFailure::Aborted);
    EXPECT_EQ(blocked.pagesDrawn, 1);
    EXPECT_EQ(blocked.WrittenCount(), 1) << "its finished file counts";
    struct stat st;
    EXPECT_EQ(stat((out + "/block-000.ppm").c_str(), &st), 0) << "and stays";
}

} // namespace
