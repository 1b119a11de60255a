#include "ExportToolRun.h"

#include "CCoreTokens.h"
#include "CDocumentSplit.h"
#include "CExportProgress.h"
#include "CResumeReport.h"
#include "CRunTotals.h"
#include "CStopSignals.h"
#include "CToolConsole.h"
#include "CWorkerPool.h"
#include "EscapedText.h"
#include "ExportDocumentImages.h"
#include "FileDigest.h"
#include "ImageFile.h"
#include "ImageListing.h"
#include "InputCollection.h"
#include "JobRules.h"
#include "JobPlan.h"
#include "OutcomeJson.h"
#include "ResumeReport.h"
#include "StatusLine.h"
#include "ToolCommandLine.h"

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

// The facts of an input file reported beside its outcome: size and modification time, when it
// is a file that can be looked at.
DocumentFacts InputFacts(const std::string& path) {
    DocumentFacts facts;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        facts.size = st.st_size;
        facts.mtime = FileTimeText(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    }
    return facts;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The export of one document with the command line's choices (or of share share of shares of
// its pages, begun seconds after the document's first share; see CDocumentSplit). cores: the
// run's cores (CCoreTokens), one taken for the export itself when free; null: none.
void ExportOne(const ToolOptions& opt, CEngineStarter* engine, const std::string& input,
               const std::string& root, CExportProgress& progress,
               const std::function<void(const ImageRecord&)>& onImage, ExportOutcome& outcome,
               int share = 0, int shares = 1, double begun = 0, CCoreTokens* cores = nullptr) {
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
    options.pngLevel = opt.pngLevel;
    options.cores = cores;
    options.bUniqueImages = opt.bUnique;
    options.bAlpha = opt.bAlpha;
    options.bNative = opt.bNative;
    if (!opt.bRootForm)
        options.fenceFolder = opt.outputFolder;
    options.bQuiet = opt.bQuiet;
    options.bRescue = opt.bRescue;
    options.engine = engine;
    options.shareIndex = share;
    options.shareCount = shares;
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

// --clean: removes the regular files ROOT-NNN.ext beside root that are not in written.
void RemoveStaleFiles(const std::string& root, const std::set<std::string>& written) {
    const size_t slash = root.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : root.substr(0, slash + 1);
    const std::string title = slash == std::string::npos ? root : root.substr(slash + 1);
    const std::string prefix = slash == std::string::npos ? "" : folder;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st;
        if (ImageFile::IsImageFileOf(name, title) && !written.count(prefix + name) &&
            fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            stale.push_back(name);
    }
    for (const std::string& name : stale)
        unlinkat(dirfd(dir), name.c_str(), 0);
    closedir(dir);
}

// Prints what became of documents, in input order, and keeps the exit status.
class CReporter {
public:
    CReporter(const ToolOptions& opt, CToolConsole& console, bool bOutTerminal)
        : m_opt(opt), m_console(console), m_bOutTerminal(bOutTerminal), m_totals(opt.bList) {}

    // outcome null: the document failed before or outside its export, with reason and its
    // reason code. facts: the input's, taken before its export. bHeadWritten: the start of its
    // --json line, and its images, are out already.
    void Report(const std::string& input, const std::string& root, const ExportOutcome* outcome,
                const std::string& reason, const std::string& reasonCode, DocumentFacts facts,
                bool bHeadWritten) {
        DocumentStatus status = DocumentStatus::Failed;
        std::string why = reason;
        std::string line;
        facts.reasonCode = reasonCode;
        if (outcome) {
            status = StatusOf(*outcome);
            why = ReasonOf(*outcome, m_opt.bPasswordGiven);
            facts.reasonCode = ReasonCode(*outcome, m_opt.bPasswordGiven);
            line = StatusLine(input, root, *outcome, m_opt.bList, m_opt.bPasswordGiven);
            if (outcome->failure == DocumentFailure::EngineNotStarted)
                m_nExit = std::max<int>(m_nExit, kExitNoEngine);
        } else {
            line = "Failed: " + pdfobjects::EscapeControls(input) + ": " +
                   pdfobjects::EscapeControls(reason);
        }
        if (status != DocumentStatus::Done)
            m_nExit = std::max<int>(m_nExit, kExitFailed);
        m_totals.Add(status, outcome, facts.bResumed);
        if (m_opt.bJson)
            m_console.Out((bHeadWritten ? "" : ReportJsonHead(input, root, facts)) +
                          ReportJsonTail(status, why, outcome, facts) + "\n");
        m_console.ErrLine(line);
    }

    // A document taken from the earlier report: its line as read from there (--resume).
    void ReportResumed(const std::string& input, const std::string& root, DocumentStatus status,
                       const ExportOutcome& totals, const std::string& jsonLine) {
        if (status != DocumentStatus::Done)
            m_nExit = std::max<int>(m_nExit, kExitFailed);
        m_totals.Add(status, &totals, true);
        if (m_opt.bJson)
            m_console.Out(jsonLine + "\n");
        m_console.ErrLine(ResumedStatusLine(input, root, status));
    }

    // The end of the run: its summary on standard error, and as the last line of --json.
    // signal: the stop signal, or 0.
    void Finish(double seconds, int signal) {
        if (m_opt.bJson)
            m_console.Out(m_totals.Json(seconds, signal) + "\n");
        m_console.ErrLine(m_totals.Line(seconds));
        if (signal != 0)
            m_console.ErrLine("Interrupted");
    }

    // The exit status so far, with a write error on standard output other than a reader that
    // went away.
    bool IsOutTerminal() const { return m_bOutTerminal; }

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
    CRunTotals m_totals;
};

// The batch: documents handed to the worker pool, reported in input order.
class CBatchRun : public CWorkerPool::CClient {
public:
    // resume: the earlier report of --resume, or null.
    CBatchRun(const ToolOptions& opt, CEngineStarter* engine, const std::vector<PlannedJob>& plan,
              CToolConsole& console, CReporter& reporter, CResumeReport* resume)
        : m_opt(opt), m_pEngine(engine), m_plan(plan), m_console(console), m_reporter(reporter),
          m_resume(resume),
          m_results(plan.size()) {
        m_facts.reserve(plan.size());
        for (const PlannedJob& job : plan)
            m_facts.push_back(InputFacts(job.input));
        if (m_resume)
            MatchResumed();
        for (size_t k = 0; k < plan.size(); ++k) {
            if (m_resume && m_resume->IsResumed(k))
                continue;
            if (plan[k].failure.empty())
                m_exported.push_back(k);
            else
                m_results[k] = std::make_unique<Result>(
                    Result{false, {}, plan[k].failure, plan[k].failureCode});
        }
    }

    size_t ExportCount() const { return m_exported.size(); }
    // The planned document of pool job index.
    const PlannedJob& Exported(size_t index) const { return m_plan[m_exported[index]]; }

    // The temporary path of the document read from standard input, reported as "-".
    void SetStdinPath(const std::string& path) { m_stdinPath = path; }

    ~CBatchRun() override {
        for (auto& [k, listing] : m_listings)
            if (listing.spool)
                std::fclose(listing.spool);
    }

    void Export(size_t index, CExportProgress& progress,
                const std::function<void(const ImageRecord&)>& onImage,
                ExportOutcome& outcome) override {
        const PlannedJob& job = m_plan[m_exported[index]];
        ExportOne(m_opt, m_pEngine, job.input, job.root, progress, onImage, outcome, 0, 1, 0,
                  m_pCores);
    }
    // The cores the exports may borrow beyond one thread a worker (borrowed), or null.
    void SetCores(CCoreTokens* cores) { m_pCores = cores; }
    void OnImage(size_t index, const ImageRecord& record) override {
        const size_t k = m_exported[index];
        if (m_opt.bClean && record.bWritten)
            m_written[k].insert(record.file);
        if (!m_opt.bJson && !m_opt.bList)
            return;
        Listing& listing = m_listings[k];
        std::string text;
        if (m_opt.bJson) {
            text = (listing.records > 0 ? "," : "") + ImageJson(record, m_opt.bList);
        } else if (m_reporter.IsOutTerminal()) {
            if (listing.records == 0)
                text = ListingTableLine(ListingHeader(), listing.widths);
            text += ListingTableLine(ListingFields(record, Shown(m_plan[k].input)), listing.widths);
        } else {
            text = ListingTabSeparated({record}, Shown(m_plan[k].input));
        }
        ++listing.records;
        // A --list line goes out at once for the document next to report; a --json line is
        // written whole when its document ends, so that nothing on standard error (the same
        // file, perhaps) comes inside it.
        if (k == m_nNext && !m_opt.bJson) {
            OpenListing(k);
            m_console.Out(text);
            return;
        }
        // Records that wait wait in a file, not in memory.
        if (!listing.spool)
            listing.spool = std::tmpfile();
        if (listing.spool)
            std::fwrite(text.data(), 1, text.size(), listing.spool);
        else
            listing.held += text;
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
        m_results[k] = std::make_unique<Result>(Result{
            outcome != nullptr, outcome ? *outcome : ExportOutcome(), crash, kReasonProcessEnded});
        PrintReady(false);
    }

    // Prints the results that are next in input order; bAll: every result there is, skipping
    // documents that never ran (after a stop).
    void PrintReady(bool bAll) {
        while (m_nNext < m_results.size()) {
            const std::unique_ptr<Result>& result = m_results[m_nNext];
            const bool bResumed = m_resume && m_resume->IsResumed(m_nNext);
            if (!result && !bResumed && !bAll)
                break;
            PrintPendingLines(m_nNext);
            if (bResumed) {
                ReportResumed(m_nNext);
            } else if (result) {
                const PlannedJob& job = m_plan[m_nNext];
                if (m_opt.bClean && result->bOutcome &&
                    StatusOf(result->outcome) != DocumentStatus::Failed)
                    RemoveStaleFiles(job.root, m_written[m_nNext]);
                m_written.erase(m_nNext);
                const bool bHeadWritten = OpenListing(m_nNext);
                m_reporter.Report(Shown(job.input), job.root,
                                  result->bOutcome ? &result->outcome : nullptr, result->failure,
                                  result->failureCode, m_facts[m_nNext], bHeadWritten);
            }
            m_listings.erase(m_nNext);
            m_results[m_nNext].reset();
            ++m_nNext;
        }
        // The document now at the head may be running: its lines and records so far go out now.
        if (m_nNext < m_results.size()) {
            PrintPendingLines(m_nNext);
            if (m_listings.count(m_nNext) && !m_opt.bJson)
                OpenListing(m_nNext);
        }
    }

private:
    struct Result {
        bool bOutcome;
        ExportOutcome outcome;
        std::string failure;
        std::string failureCode;
    };
    // The --list or --json records of a document, as they came.
    struct Listing {
        size_t records = 0;
        std::vector<size_t> widths; // of the terminal's table
        bool bOpen = false;         // its records go straight out
        FILE* spool = nullptr;      // records that came before it was next to report
        std::string held;           // the same where no temporary file could be made
    };

    // Once document k is next to report (with --json: once it has ended): writes the start of
    // its --json line and the records it has sent so far; later --list records go straight
    // out. True when it had records (its --json line is begun).
    bool OpenListing(size_t k) {
        const auto found = m_listings.find(k);
        if (found == m_listings.end())
            return false;
        Listing& listing = found->second;
        if (!listing.bOpen) {
            listing.bOpen = true;
            if (m_opt.bJson)
                m_console.Out(
                    ReportJsonHead(Shown(m_plan[k].input), m_plan[k].root, m_facts[k]));
        }
        if (listing.spool) {
            std::rewind(listing.spool);
            std::vector<char> chunk(1 << 16);
            size_t got;
            while ((got = std::fread(chunk.data(), 1, chunk.size(), listing.spool)) > 0)
                m_console.Out(std::string(chunk.data(), got));
            std::fclose(listing.spool);
            listing.spool = nullptr;
        }
        if (!listing.held.empty()) {
            m_console.Out(listing.held);
            listing.held.clear();
        }
        return true;
    }

    // --resume: matches the earlier report against the documents to export.
    void MatchResumed() {
        std::vector<ResumeCandidate> candidates(m_plan.size());
        for (size_t k = 0; k < m_plan.size(); ++k)
            if (m_plan[k].failure.empty())
                candidates[k] = {m_plan[k].input, m_plan[k].root, m_facts[k].size,
                                 m_facts[k].mtime};
        m_resume->Match(candidates, {m_opt.pngLevel >= 0, m_opt.bSha256, m_opt.bNative});
        if (m_resume->UnreadableLines() > 0)
            m_console.ErrLine(std::string(kProgram) + ": " +
                              std::to_string(m_resume->UnreadableLines()) +
                              " unreadable lines of the earlier report skipped (a line cut "
                              "short is exported again)");
    }

    void ReportResumed(size_t k) {
        const PlannedJob& job = m_plan[k];
        std::string line;
        if (m_resume->Line(k, line))
            m_reporter.ReportResumed(Shown(job.input), job.root, m_resume->Status(k),
                                     m_resume->Totals(k), line);
        else
            m_reporter.Report(Shown(job.input), job.root, nullptr,
                              "the earlier report can no longer be read", kReasonCannotOpen,
                              m_facts[k], false);
    }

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
                           "] " + pdfobjects::EscapeControls(Shown(m_plan[k].input)) + ": page " + std::to_string(page) + "/" +
                           std::to_string(m_pageCounts[index]));
    }

    const ToolOptions& m_opt;
    CEngineStarter* m_pEngine;
    const std::vector<PlannedJob>& m_plan;
    CToolConsole& m_console;
    CReporter& m_reporter;
    CResumeReport* m_resume;
    CCoreTokens* m_pCores = nullptr;
    // An input as reported: "-" for the document read from standard input.
    std::string Shown(const std::string& input) const {
        return !m_stdinPath.empty() && input == m_stdinPath ? "-" : input;
    }

    std::string m_stdinPath;
    std::map<size_t, std::set<std::string>> m_written; // --clean: files written, by plan entry
    std::vector<DocumentFacts> m_facts; // by plan entry
    std::vector<size_t> m_exported; // plan entries handed to the pool, by pool job number
    std::vector<std::unique_ptr<Result>> m_results;            // by plan entry, until printed
    std::map<size_t, std::vector<std::string>> m_pendingLines; // by plan entry, until printed
    size_t m_nNext = 0;
    std::map<size_t, int> m_pageCounts; // of the running documents, by pool job number
    std::map<size_t, Listing> m_listings; // by plan entry, until reported
};

// The document given as "-": standard input copied into a private temporary folder as
// TITLE.pdf, removed with this object.
class CStdinDocument {
public:
    CStdinDocument() = default;
    CStdinDocument(const CStdinDocument&) = delete;
    CStdinDocument& operator=(const CStdinDocument&) = delete;
    ~CStdinDocument() {
        if (!m_path.empty())
            unlink(m_path.c_str());
        if (!m_folder.empty())
            rmdir(m_folder.c_str());
    }

    // Reads all of standard input. False with the system's reason in error.
    bool Read(const std::string& title, std::string& error) {
        std::string bytes;
        if (!ReadWholeFile("-", bytes, error))
            return false;
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/folinex-stdin-XXXXXX";
        if (!mkdtemp(&folder[0])) {
            error = std::strerror(errno);
            return false;
        }
        m_folder = folder;
        const std::string path = folder + "/" + title + ".pdf";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        m_path = path;
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                error = std::strerror(errno);
                close(fd);
                return false;
            }
            done += static_cast<size_t>(put);
        }
        close(fd);
        return true;
    }

    const std::string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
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

// Runs the planned jobs in worker processes and reports them in order.
int RunPlan(const ToolOptions& opt, CEngineStarter* engine, const std::vector<PlannedJob>& plan,
            int workers, CToolConsole& console, CReporter& reporter, CResumeReport* resume,
            std::chrono::steady_clock::time_point start, const std::string& stdinPath = "") {
    CStopSignals stop;
    CBatchRun run(opt, engine, plan, console, reporter, resume);
    run.SetStdinPath(stdinPath);
    // The run's cores: one for each worker while it exports, the rest for the threads that
    // deflate the blocks of a PNG.
    CCoreTokens cores(CCoreTokens::CoresGiven());
    run.SetCores(&cores);
    run.PrintReady(false);
    CWorkerPool::Limits limits;
    limits.timeLimitSeconds = opt.timeoutSeconds;
    limits.maxMemoryBytes = static_cast<int64_t>(opt.maxMemoryMiB) << 20;
    std::vector<std::string> roots;
    for (size_t k = 0; k < run.ExportCount(); ++k)
        roots.push_back(run.Exported(k).root);
    const auto exportShare = [&opt, engine, &run, &cores](size_t doc, const std::string& root, int share,
                                          int shares, double begun, CExportProgress& progress,
                                          const std::function<void(const ImageRecord&)>& onImage,
                                          ExportOutcome& outcome) {
        ExportOne(opt, engine, run.Exported(doc).input, root, progress, onImage, outcome, share,
                  shares, begun, &cores);
    };
    CDocumentSplit split(run, roots, workers, !opt.bRootForm, opt.bUnique, ExportLimits().maxImages,
                         opt.bRootForm ? "" : opt.outputFolder, exportShare);
    console.FlushErr();
    int signal = CWorkerPool(split, workers, stop, limits).Run(split.JobCount());
    // The split documents that must be exported again whole, in a pass of their own.
    while (split.NextPass(signal))
        signal = CWorkerPool(split, workers, stop, limits).Run(split.JobCount());
    run.PrintReady(true);
    reporter.Finish(SecondsSince(start), signal);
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
    return RunPlan(opt, engine, {PlannedJob{opt.inputs[0], FitRoot(opt.root), "", ""}}, 1, console,
                   reporter, resume, start);
}

int RunBatch(const ToolOptions& opt, CEngineStarter* engine, CToolConsole& console,
             CReporter& reporter, CResumeReport* resume, std::ostream& err,
             std::chrono::steady_clock::time_point start) {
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
    std::vector<PlannedJob> plan =
        PlanJobs(entries, opt.outputFolder, opt.bSubFolders, opt.bMirror, !opt.bList);
    if (opt.shardCount > 0) {
        // The roots above were decided over the whole list; this run keeps its share of it.
        std::vector<PlannedJob> share;
        for (size_t k = static_cast<size_t>(opt.shard); k < plan.size();
             k += static_cast<size_t>(opt.shardCount))
            share.push_back(std::move(plan[k]));
        plan = std::move(share);
    }
    return RunPlan(opt, engine, plan, opt.jobs > 0 ? opt.jobs : ProcessorCount(), console, reporter,
                   resume, start, stdinDocument.Path());
}

} // namespace

int RunExportTool(int argc, const char* const argv[], const ToolStreams& streams) {
    const auto start = std::chrono::steady_clock::now();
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
    CResumeReport resume;
    if (!opt.resumeReport.empty() && !resume.Open(opt.resumeReport, error))
        return UsageError(streams.err,
                          "cannot read the report " + opt.resumeReport + ": " + error);
    CResumeReport* const resumed = opt.resumeReport.empty() ? nullptr : &resume;
    // A reader that goes away must not end the run: writes to it fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);

    CToolConsole console(streams.out, streams.err, streams.bErrTerminal);
    CReporter reporter(opt, console, streams.bOutTerminal);
    return opt.bRootForm
               ? RunRootForm(opt, streams.engine, console, reporter, resumed, streams.err, start)
               : RunBatch(opt, streams.engine, console, reporter, resumed, streams.err, start);
}
