#include "BatchCommandLine.h"

#include "CExportProgress.h"
#include "CStopSignals.h"
#include "CToolConsole.h"
#include "CWorkerPool.h"
#include "ErrorChannel.h"
#include "ExportDocumentImages.h"
#include "ImageListing.h"
#include "InputCollection.h"
#include "JobPlan.h"
#include "OutcomeJson.h"
#include "StatusLine.h"
#include "ToolCommandLine.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char kProgram[] = "folinex-export";

int UsageError(std::ostream& err, const std::string& message) {
    err << kProgram << ": " << message << "\nTry 'folinex-export --help'.\n" << std::flush;
    return kExitUsage;
}

int ProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

// The export of one document with the command line's choices.
void ExportOne(const ToolOptions& opt, const std::string& input, const std::string& root,
               CExportProgress& progress, ExportOutcome& outcome) {
    ExportOptions options;
    options.progress = &progress;
    options.announcements = opt.bVerbose ? stderr : nullptr;
    options.pages = opt.pages;
    options.password = opt.password;
    options.bRecordImages = opt.bJson || opt.bList;
    options.bListOnly = opt.bList;
    options.timeLimitSeconds = opt.timeoutSeconds;
    options.pngLevel = opt.pngLevel;
    options.bUniqueImages = opt.bUnique;
    ExportDocumentImages(input.c_str(), root.c_str(), options, outcome);
    if (opt.bVerbose) {
        // The announcements leave their last line open.
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

// Prints what became of documents, in input order, and keeps the exit status.
class CReporter {
public:
    CReporter(const ToolOptions& opt, CToolConsole& console, bool bOutTerminal)
        : m_opt(opt), m_console(console), m_bOutTerminal(bOutTerminal) {}

    // outcome null: the document failed before or outside its export, with reason.
    void Report(const std::string& input, const std::string& root, const ExportOutcome* outcome,
                const std::string& reason) {
        DocumentStatus status = DocumentStatus::Failed;
        std::string why = reason;
        std::string line;
        if (outcome) {
            status = StatusOf(*outcome);
            why = ReasonOf(*outcome, m_opt.bPasswordGiven);
            line = StatusLine(input, root, *outcome, m_opt.bList, m_opt.bPasswordGiven);
            if (outcome->failure == DocumentFailure::EngineNotStarted)
                m_nExit = std::max<int>(m_nExit, kExitNoEngine);
        } else {
            line = "Failed: " + input + ": " + reason;
        }
        if (status != DocumentStatus::Done)
            m_nExit = std::max<int>(m_nExit, kExitFailed);
        if (m_opt.bJson)
            m_console.Out(ReportJson(input, root, status, why, outcome, m_opt.bList) + "\n");
        else if (m_opt.bList && outcome && !outcome->images.empty())
            m_console.Out(m_bOutTerminal ? ListingTable(outcome->images)
                                         : ListingTabSeparated(outcome->images));
        m_console.ErrLine(line);
    }

    // The exit status so far, with a write error on standard output other than a reader that
    // went away.
    int ExitStatus() {
        const int error = m_console.OutError();
        if (error != 0 && error != EPIPE && !m_bOutErrorTold) {
            m_bOutErrorTold = true;
            m_console.ErrLine(std::string(kProgram) +
                              ": cannot write to standard output: " + std::strerror(error));
        }
        return error != 0 && error != EPIPE ? std::max<int>(m_nExit, kExitFailed) : m_nExit;
    }

private:
    const ToolOptions& m_opt;
    CToolConsole& m_console;
    bool m_bOutTerminal;
    int m_nExit = kExitDone;
    bool m_bOutErrorTold = false;
};

// The batch: documents handed to the worker pool, reported in input order.
class CBatchRun : public CWorkerPool::CClient {
public:
    CBatchRun(const ToolOptions& opt, const std::vector<PlannedJob>& plan, CToolConsole& console,
              CReporter& reporter)
        : m_opt(opt), m_plan(plan), m_console(console), m_reporter(reporter),
          m_results(plan.size()) {
        for (size_t k = 0; k < plan.size(); ++k) {
            if (plan[k].failure.empty())
                m_exported.push_back(k);
            else
                m_results[k] = std::make_unique<Result>(Result{false, {}, plan[k].failure});
        }
    }

    size_t ExportCount() const { return m_exported.size(); }

    void Export(size_t index, CExportProgress& progress, ExportOutcome& outcome) override {
        const PlannedJob& job = m_plan[m_exported[index]];
        ExportOne(m_opt, job.input, job.root, progress, outcome);
    }
    void OnPages(size_t index, int pageCount) override {
        m_pageCounts[index] = pageCount;
        DrawProgress(index, 0);
    }
    void OnPageDone(size_t index, int page) override { DrawProgress(index, page); }
    void OnWorkerLine(size_t index, const std::string& line) override {
        // A document's lines go just before its status line, so the output is the same for
        // every number of workers; those of the next document to report go out at once.
        const size_t k = m_exported[index];
        m_pendingLines[k].push_back(line);
        if (k == m_nNext)
            PrintPendingLines(k);
    }
    void OnFinished(size_t index, const ExportOutcome* outcome, const std::string& crash) override {
        m_pageCounts.erase(index);
        const size_t k = m_exported[index];
        m_results[k] = std::make_unique<Result>(
            Result{outcome != nullptr, outcome ? *outcome : ExportOutcome(), crash});
        PrintReady(false);
    }

    // Prints the results that are next in input order; bAll: every result there is, skipping
    // documents that never ran (after a stop).
    void PrintReady(bool bAll) {
        while (m_nNext < m_results.size()) {
            const std::unique_ptr<Result>& result = m_results[m_nNext];
            if (!result && !bAll)
                break;
            PrintPendingLines(m_nNext);
            if (result) {
                const PlannedJob& job = m_plan[m_nNext];
                m_reporter.Report(job.input, job.root,
                                  result->bOutcome ? &result->outcome : nullptr, result->failure);
            }
            m_results[m_nNext].reset();
            ++m_nNext;
        }
        // The document now at the head may be running: its lines so far go out now.
        if (m_nNext < m_results.size())
            PrintPendingLines(m_nNext);
    }

private:
    struct Result {
        bool bOutcome;
        ExportOutcome outcome;
        std::string failure;
    };

    void PrintPendingLines(size_t k) {
        const auto pending = m_pendingLines.find(k);
        if (pending == m_pendingLines.end())
            return;
        for (const std::string& line : pending->second)
            m_console.ErrLine(line);
        m_pendingLines.erase(pending);
    }

    void DrawProgress(size_t index, int page) {
        const size_t k = m_exported[index];
        m_console.Progress("[" + std::to_string(k + 1) + "/" + std::to_string(m_plan.size()) +
                           "] " + m_plan[k].input + ": page " + std::to_string(page) + "/" +
                           std::to_string(m_pageCounts[index]));
    }

    const ToolOptions& m_opt;
    const std::vector<PlannedJob>& m_plan;
    CToolConsole& m_console;
    CReporter& m_reporter;
    std::vector<size_t> m_exported; // plan entries handed to the pool, by pool job number
    std::vector<std::unique_ptr<Result>> m_results;            // by plan entry, until printed
    std::map<size_t, std::vector<std::string>> m_pendingLines; // by plan entry, until printed
    size_t m_nNext = 0;
    std::map<size_t, int> m_pageCounts; // of the running documents, by pool job number
};

// The stop check of the single-document form.
class CStopCheck : public CExportProgress {
public:
    void OnDocumentPages(int) override {}
    void OnPageDone(int) override {}
    bool ShouldStop() override { return CStopSignals::Received() != 0; }
};

// The password from FILE: its first line without the line end.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    password = bytes.substr(0, bytes.find('\n'));
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return true;
}

int RunRootForm(const ToolOptions& opt, CToolConsole& console, CReporter& reporter) {
    CStopSignals stop;
    CStopCheck check;
    ExportOutcome outcome;
    console.FlushErr();
    ExportOne(opt, opt.inputs[0], opt.root, check, outcome);
    reporter.Report(opt.inputs[0], opt.root, &outcome, "");
    if (const int signal = CStopSignals::Received()) {
        console.ErrLine("Interrupted");
        return 128 + signal;
    }
    return reporter.ExitStatus();
}

int RunBatch(const ToolOptions& opt, CToolConsole& console, CReporter& reporter,
             std::ostream& err) {
    std::vector<std::string> inputs = opt.inputs;
    if (opt.bFilesFromGiven) {
        std::string bytes, error;
        if (!ReadWholeFile(opt.filesFrom, bytes, error))
            return UsageError(err, "cannot read the list " + opt.filesFrom + ": " + error);
        for (std::string& path : SplitPathList(bytes, opt.bNullSeparated))
            inputs.push_back(std::move(path));
    }
    const std::vector<InputEntry> entries = CollectInputs(inputs, opt.bRecursive);
    if (!opt.bList) {
        // Refused before any document is read, so that nothing runs for no output.
        std::string error;
        if (!PrepareOutputFolder(opt.outputFolder, true, error))
            return UsageError(err,
                              "cannot use the output folder " + opt.outputFolder + ": " + error);
    }
    const std::vector<PlannedJob> plan =
        PlanJobs(entries, opt.outputFolder, opt.bSubFolders, opt.bMirror, !opt.bList);

    CStopSignals stop;
    CBatchRun run(opt, plan, console, reporter);
    run.PrintReady(false);
    CWorkerPool pool(run, opt.jobs > 0 ? opt.jobs : ProcessorCount(), stop);
    const int signal = pool.Run(run.ExportCount());
    run.PrintReady(true);
    if (signal != 0) {
        console.ErrLine("Interrupted");
        return 128 + signal;
    }
    return reporter.ExitStatus();
}

} // namespace

int RunExportTool(int argc, const char* const argv[], const ToolStreams& streams) {
    ToolOptions opt;
    std::string error;
    switch (ParseToolCommandLine(argc, argv, opt, error)) {
    case CommandLineAction::BadUsage:
        return UsageError(streams.err, error);
    case CommandLineAction::Help:
        streams.out << ToolUsage() << std::flush;
        return kExitDone;
    case CommandLineAction::Version:
        streams.out << ToolVersion() << "\n" << std::flush;
        return kExitDone;
    case CommandLineAction::Run:
        break;
    }
    if (!opt.passwordFile.empty() && !ReadPasswordFile(opt.passwordFile, opt.password, error))
        return UsageError(streams.err,
                          "cannot read the password file " + opt.passwordFile + ": " + error);
    // A reader that goes away must not end the run: writes to it fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    pdfobjects::SetErrorsQuiet(opt.bQuiet);

    CToolConsole console(streams.out, streams.err, streams.bErrTerminal);
    CReporter reporter(opt, console, streams.bOutTerminal);
    return opt.bRootForm ? RunRootForm(opt, console, reporter)
                         : RunBatch(opt, console, reporter, streams.err);
}
