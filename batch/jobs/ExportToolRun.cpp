#include "ExportToolRun.h"

#include "CBatchRun.h"
#include "CCoreTokens.h"
#include "CDocumentSplit.h"
#include "COutputLock.h"
#include "CExportProgress.h"
#include "CReportFile.h"
#include "CReporter.h"
#include "CResumeReport.h"
#include "CStdinDocument.h"
#include "CTarArchive.h"
#include "CRunTotals.h"
#include "CStopSignals.h"
#include "CToolConsole.h"
#include "CWorkerPool.h"
#include "EscapedText.h"
#include "ExportDocumentImages.h"
#include "ExportSandbox.h"
#include "FileDigest.h"
#include "ImageFile.h"
#include "ImageListing.h"
#include "InputCollection.h"
#include "JobRules.h"
#include "JobPlan.h"
#include "OutcomeJson.h"
#include "ReportMerge.h"
#include "ResumeReport.h"
#include "ShardList.h"
#include "StatusLine.h"
#include "JobOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <dirent.h>
#include <sched.h>
#include <set>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char kProgram[] = "folinex-export";

int UsageError(std::ostream& err, const std::string& message) {
    // The message may quote a path given on the command line.
    err << kProgram << ": " << pdfobjects::EscapeControls(message) << "\nTry 'folinex-export --help'.\n" << std::flush;
    return kExitUsage;
}

int ProcessorCount() {
    return CCoreTokens::CoresGiven();
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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

// Runs the planned jobs in worker processes and reports them in order.
int RunPlan(const ToolOptions& opt, CEngineStarter* engine, const std::vector<PlannedJob>& plan,
            int workers, CToolConsole& console, CReporter& reporter, CResumeReport* resume,
            std::chrono::steady_clock::time_point start, const COutputLock* output,
            const std::string& stdinPath = "", CTarArchive* archive = nullptr) {
    CStopSignals stop;
    // The run's cores: one for each worker while it exports, the rest for the threads that
    // deflate the blocks of a PNG. Made before the pool forks, so every worker shares the pipe.
    CCoreTokens cores(CCoreTokens::CoresGiven());
    CBatchRun run(opt, plan, console, reporter, resume, output,
                  [&opt, engine, &cores](const PlannedJob& job, CExportProgress& progress,
                                         const std::function<void(const ImageRecord&)>& onImage,
                                         ExportOutcome& outcome) {
                      ExportOne(opt, engine, job.input, job.root, progress, onImage, outcome, 0,
                                1, 0, &cores);
                  });
    run.SetStdinPath(stdinPath);
    run.SetArchive(archive);
    run.PrintReady(false);
    CWorkerPool::Limits limits;
    limits.timeLimitSeconds = opt.timeoutSeconds;
    limits.maxMemoryBytes = static_cast<int64_t>(opt.maxMemoryMiB) << 20;
    std::vector<std::string> roots;
    for (size_t k = 0; k < run.ExportCount(); ++k)
        roots.push_back(run.Exported(k).root);
    const auto exportShare = [&opt, engine, &run, &cores](
                                 size_t doc, const std::string& root, int share, int shares,
                                 double begun, CExportProgress& progress,
                                 const std::function<void(const ImageRecord&)>& onImage,
                                 CFileKeeper* keeper, ExportOutcome& outcome) {
        ExportOne(opt, engine, run.Exported(doc).input, root, progress, onImage, outcome, share,
                  shares, begun, &cores, keeper);
    };
    CDocumentSplit split(run, roots, workers, !opt.bRootForm, opt.bUnique, ExportLimits().maxImages,
                         opt.bRootForm ? "" : opt.outputFolder, exportShare);
    split.SetNamePattern(opt.namePattern);
    split.SetTimeLimit(opt.timeoutSeconds);
    console.FlushErr();
    int signal = CWorkerPool(split, workers, stop, limits).Run(split.JobCount());
    // The split documents that must be exported again whole, in a pass of their own.
    while (split.NextPass(signal))
        signal = CWorkerPool(split, workers, stop, limits).Run(split.JobCount());
    run.PrintReady(true);
    std::string error;
    if (archive && !run.IsArchiveBroken() && !archive->Close(error)) {
        console.ErrLine(std::string(kProgram) + ": cannot end the archive " +
                        pdfobjects::EscapeControls(opt.tarFile) + ": " + error);
        reporter.Finish(SecondsSince(start), signal);
        return kExitFailed;
    }
    reporter.Finish(SecondsSince(start), signal);
    if (run.IsArchiveBroken())
        return kExitFailed; // not the signal the run stopped itself with
    return signal != 0 ? 128 + signal : reporter.ExitStatus();
}

// The single-document form: one worker, so that the time and memory limits hold as in a batch.
// A root whose folder is missing or cannot be written is refused before the document is read,
// as an output folder is (a listing writes nothing, so needs none); a root name too long for its
// files is shortened as titles are.
int RunRootForm(const ToolOptions& opt, CEngineStarter* engine, CToolConsole& console,
                CReporter& reporter, CResumeReport* resume, std::ostream& err,
                std::chrono::steady_clock::time_point start) {
    const size_t slash = opt.root.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : slash == 0 ? "/" : opt.root.substr(0, slash);
    std::string error;
    if (!opt.bList && !PrepareOutputFolder(folder, false, error))
        return UsageError(err, "cannot use the output folder " + folder + ": " + error);
    // Held for the run: shared while it writes, alone with --clean (a listing writes nothing).
    COutputLock output;
    if (!opt.bList && !output.Take(folder, opt.bClean, error))
        return UsageError(err, error);
    return RunPlan(opt, engine, {PlannedJob{opt.inputs[0], FitRoot(opt.root), "", ""}}, 1, console,
                   reporter, resume, start, opt.bList ? nullptr : &output);
}

int RunBatch(ToolOptions opt, CEngineStarter* engine, CToolConsole& console,
             CReporter& reporter, CResumeReport* resume, std::ostream& err,
             std::chrono::steady_clock::time_point start) {
    // --tar: the archive is opened first, so that one that cannot be written stops the run before
    // anything is read or written; the files are made in its staging folder.
    CTarArchive archive;
    if (!opt.tarFile.empty()) {
        std::string error;
        if (!archive.Open(opt.tarFile, error))
            return UsageError(err, "--tar cannot write the archive " + opt.tarFile + ": " + error);
        opt.outputFolder = archive.Staging();
    }
    std::vector<std::string> inputs = opt.inputs;
    // "-": the PDF on standard input, kept in a private temporary folder as TITLE.pdf so that
    // its title and every rule for names apply; reported as "-".
    CStdinDocument stdinDocument;
    if (std::find(inputs.begin(), inputs.end(), "-") != inputs.end()) {
        std::string error;
        if (!stdinDocument.Read(opt.title, error))
            return UsageError(err, "cannot read the document on standard input: " + error);
        std::replace(inputs.begin(), inputs.end(), std::string("-"), stdinDocument.Path());
    }
    if (opt.bFilesFromGiven) {
        std::string bytes, error;
        if (!ReadWholeFile(opt.filesFrom, bytes, error))
            return UsageError(err, "cannot read the list " + opt.filesFrom + ": " + error);
        for (std::string& path : SplitPathList(bytes, opt.bNullSeparated))
            inputs.push_back(std::move(path));
    }
    std::vector<InputEntry> entries = CollectInputs(inputs, opt.bRecursive);
    for (InputEntry& entry : entries)
        if (!stdinDocument.Path().empty() && entry.path == stdinDocument.Path())
            entry.mirrorFolder.clear(); // --mirror: as a file of the current folder
    if (!opt.bList) {
        // Refused before any document is read, so that nothing runs for no output.
        std::string error;
        if (!PrepareOutputFolder(opt.outputFolder, true, error))
            return UsageError(err,
                              "cannot use the output folder " + opt.outputFolder + ": " + error);
    }
    COutputLock output;
    std::string lockError;
    if (!opt.bList && !output.Take(opt.outputFolder, opt.bClean, lockError))
        return UsageError(err, lockError);
    std::vector<PlannedJob> plan =
        PlanJobs(entries, opt.outputFolder, opt.bSubFolders, opt.bMirror, !opt.bList);
    if (opt.shardCount > 0) {
        std::vector<std::string> listed; // as reported: "-" for standard input
        for (const PlannedJob& job : plan)
            listed.push_back(!stdinDocument.Path().empty() && job.input == stdinDocument.Path()
                                 ? std::string("-")
                                 : job.input);
        reporter.SetShard({opt.shard, opt.shardCount, listed.size(), ListSha256(listed)});
        // The roots above were decided over the whole list; this run keeps its share of it.
        std::vector<PlannedJob> share;
        for (size_t k = static_cast<size_t>(opt.shard); k < plan.size();
             k += static_cast<size_t>(opt.shardCount))
            share.push_back(std::move(plan[k]));
        plan = std::move(share);
    }
    return RunPlan(opt, engine, plan, opt.jobs > 0 ? opt.jobs : ProcessorCount(), console, reporter,
                   resume, start, opt.bList ? nullptr : &output, stdinDocument.Path(),
                   opt.tarFile.empty() ? nullptr : &archive);
}

} // namespace

void ExportOne(const ToolOptions& opt, CEngineStarter* engine, const std::string& input,
               const std::string& root, CExportProgress& progress,
               const std::function<void(const ImageRecord&)>& onImage, ExportOutcome& outcome,
               int share, int shares, double begun, CCoreTokens* cores, CFileKeeper* keeper) {
    // This export process reads its one document and writes in its root's folder only.
    std::string sandboxError;
    if (!EnterExportSandbox(opt, input, root, sandboxError)) {
        outcome.failure = DocumentFailure::EngineNotStarted;
        outcome.failureText = "the sandbox cannot be set up: " + sandboxError;
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    // The worker's own core while it exports: the cores of idle workers go to the PNG helpers.
    const bool bCore = cores && cores->Take(0);
    ExportOptions options;
    options.progress = &progress;
    options.onImage = onImage;
    if (opt.bSha256 && onImage) {
        // Read back once complete: JPEG data may go file to file in the kernel, unseen here.
        options.onImage = [&onImage](const ImageRecord& record) {
            ImageRecord digested = record;
            std::string error;
            if (digested.bWritten && !Sha256OfFile(digested.file, digested.sha256, error))
                digested.sha256.clear();
            onImage(digested);
        };
    }
    options.announcements = opt.bVerbose ? stderr : nullptr;
    options.pages = opt.pages;
    options.password = opt.password;
    options.bRecordImages = opt.bJson || opt.bList;
    options.bListOnly = opt.bList;
    options.timeLimitSeconds = opt.timeoutSeconds;
    if (opt.timeoutSeconds > 0 && begun > 0) // a share: the document's limit, from its start
        options.timeLimitSeconds = std::max(opt.timeoutSeconds - begun, 1e-9);
    options.format = opt.format;
    options.cores = cores;
    options.bUniqueImages = opt.bUnique;
    options.minWidth = opt.minWidth;
    options.minHeight = opt.minHeight;
    // The first share numbers its images as the whole document does; the later shares' files
    // are renamed by the split (CDocumentSplit::SetNamePattern).
    if (share == 0)
        options.namePattern = opt.namePattern;
    if (!opt.bRootForm)
        options.fenceFolder = opt.outputFolder;
    options.bQuiet = opt.bQuiet;
    options.bRescue = opt.bRescue;
    options.engine = engine;
    options.shareIndex = share;
    options.shareCount = shares;
    if (!opt.bSha256)
        options.fileKeeper = keeper;
    ExportDocumentImages(input.c_str(), root.c_str(), options, outcome);
    if (bCore)
        cores->Give();
    outcome.elapsedSeconds = SecondsSince(start);
    if (opt.bVerbose) {
        // The announcements leave their last line open.
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

int RunExportJob(ToolOptions opt, const ToolStreams& streams,
                 std::chrono::steady_clock::time_point start) {
    std::string error;
    if (opt.bShardAuto && !ResolveAutoShard(opt.shardCount, std::getenv, opt.shard, error))
        return UsageError(streams.err, error);
    // --report: the JSON Lines go to the file (the earlier report of --resume is read first).
    CReportFile report;
    if (!opt.reportFile.empty() && !report.Open(opt.reportFile, error))
        return UsageError(streams.err, "cannot write the report " + opt.reportFile + ": " + error);
    std::ostream& out = opt.reportFile.empty() ? streams.out : report.Stream();
    if (opt.bMerge)
        return report.Finish(MergeShareReports(opt.inputs, out, streams.err), streams.err);
    if (!opt.passwordFile.empty() && !ReadPasswordFile(opt.passwordFile, opt.password, error))
        return UsageError(streams.err,
                          "cannot read the password file " + opt.passwordFile + ": " + error);
    CResumeReport resume;
    bool bResume = false;
    if (!opt.resumeReport.empty() &&
        !OpenEarlierReports(resume, opt.resumeReport, opt.resumeReport == opt.reportFile, bResume,
                            error))
        return UsageError(streams.err,
                          "cannot read the report " + opt.resumeReport + ": " + error);
    CResumeReport* const resumed = bResume ? &resume : nullptr;
    // A reader that goes away must not end the run: writes to it fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);

    if (!WorkerSandboxAvailable(opt.sandbox))
        return UsageError(streams.err, "--sandbox=require: " + WorkerSandboxWarning(opt.sandbox));
    if (!opt.bQuiet && !WorkerSandboxWarning(opt.sandbox).empty())
        streams.err << kProgram << ": " << WorkerSandboxWarning(opt.sandbox) << "\n" << std::flush;
    CToolConsole console(out, streams.err, streams.bErrTerminal);
    CReporter reporter(opt, console, streams.bOutTerminal && opt.reportFile.empty());
    return report.Finish(
        opt.bRootForm
            ? RunRootForm(opt, streams.engine, console, reporter, resumed, streams.err, start)
            : RunBatch(opt, streams.engine, console, reporter, resumed, streams.err, start),
        streams.err);
}
