#pragma once
// Runs the exports of a batch in worker processes, a few at a time: the engine's state is
// process-wide, and a worker's sandbox is made for one document, so each process exports one
// job, then ends (a new one takes the next). The workers are forked from this
// process (they run its own code), or, with a worker program, started from that executable
// (posix_spawn, never a shell): a process with a GUI is never forked. The coordinator (this
// process) hands out jobs over a pipe, relays what the workers write to standard error line by
// line, and gets each outcome back in any order. Nothing a worker writes is trusted: a report
// that cannot be read ends that worker and fails its document.
#include "ExportOutcome.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class CExportProgress;
class CStopSource;

class CWorkerPool {
public:
    class CClient {
    public:
        virtual ~CClient() = default;
        // In a worker process: exports job index. progress carries the page reports to the
        // coordinator and the stop check (a received SIGINT or SIGTERM); onImage carries each
        // image's record as the image ends (it must be handed to the export's onImage).
        virtual void Export(size_t index, CExportProgress& progress,
                            const std::function<void(const ImageRecord&)>& onImage,
                            ExportOutcome& outcome) = 0;
        // In the coordinator: the bytes sent with job index to a worker program (which knows
        // nothing of this process's plan); a forked worker gets none.
        virtual std::string JobPayload(size_t /*index*/) { return std::string(); }
        // In the coordinator, on its thread, as the workers report:
        virtual void OnPages(size_t index, int pageCount) = 0;
        virtual void OnPageDone(size_t index, int page) = 0;
        virtual void OnImage(size_t index, const ImageRecord& record) = 0;
        // One line (without its end) that a worker wrote to standard error while it ran job
        // index (or after it).
        virtual void OnWorkerLine(size_t index, const std::string& line) = 0;
        // Job index ended: outcome, or null with crash saying why it could not run. A job whose
        // worker was ended before it reported has the outcome gathered from its reports
        // (pages, images), failed as TimeLimit, Aborted or ProcessEnded.
        virtual void OnFinished(size_t index, const ExportOutcome* outcome,
                                const std::string& crash) = 0;
    };

    struct Limits {
        // A worker still on one document this long after it began it is killed (0: never).
        double timeLimitSeconds = 0;
        // A worker whose resident memory exceeds this is killed (0: no limit): measured by the
        // coordinator's poll, and by the worker itself as each document begins and between its
        // pages (a worker over the limit then writes nothing more, however late the poll).
        int64_t maxMemoryBytes = 0;
    };
    // The time a worker is given past the time limit to stop by itself.
    static constexpr double kGraceSeconds = 1.5;
    // The time a running worker is given after a stop is asked to stop by itself (its document
    // ends at its next abort check); then it is killed, so a stop holds within 1.5 s even inside
    // a long step of the engine.
    static constexpr double kStopGraceSeconds = 1.0;
    // The largest report a worker may send; a larger length on the wire fails its document.
    static constexpr uint32_t kMaxReportBytes = 64u << 20;
    // A line a worker writes to standard error is cut into pieces of this many bytes.
    static constexpr size_t kMaxLineBytes = 64u << 10;

    // A worker's side of the wire: reads one job from jobsFd, exports it with
    // exportJob(job, payload, progress, onImage, outcome), reports on reportsFd and ends the
    // process (the export may have confined it to that job's document); over maxMemoryBytes
    // (0: no limit) it tells the coordinator and waits to be killed. Ends the process too when
    // no job comes or the coordinator is gone.
    using WorkerExport = std::function<void(size_t, const std::string&, CExportProgress&,
                                            const std::function<void(const ImageRecord&)>&,
                                            ExportOutcome&)>;
    [[noreturn]] static void ServeJobs(int jobsFd, int reportsFd, int64_t maxMemoryBytes,
                                       const WorkerExport& exportJob);
    // The file descriptor on which a worker program writes its reports (its jobs come on
    // standard input, its diagnostics go to standard error).
    static constexpr int kReportsFd = 3;
    // How often the workers' memory is measured.
    static constexpr int kMemoryPollMs = 100;
    // Documents that may have finished after a document still running before them: their
    // outcomes wait to be reported in order, the next job starting only below this bound.
    static constexpr size_t kHeldOutcomes = 1000;

    // workers: at most this many processes (from 1). stop: the stop signals, installed, or
    // another stop source.
    CWorkerPool(CClient& client, int workers, CStopSource& stop, const Limits& limits);
    // The same without limits.
    CWorkerPool(CClient& client, int workers, CStopSource& stop);
    // Before Run: the workers are started as "program --worker MAXBYTES PID" (see
    // RunWorkerProgram) in place of forks, and each job carries its JobPayload.
    void SetWorkerProgram(const std::string& program) { m_program = program; }
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // Runs jobs 0..count-1, started in order; job k starts only when every job before
    // k - kHeldOutcomes - workers has finished, so the outcomes held for in-order reporting stay
    // bounded. A worker that dies is replaced; the workers die with this process (even by
    // SIGKILL) or with the thread that runs the pool. Returns when every job has finished, or,
    // after a stop, when the running jobs have ended: they are sent the signal, and killed
    // kStopGraceSeconds later (or at once on a second stop); the rest never start. Every worker
    // has been waited for on return. Returns the stop signal, or 0.
    int Run(size_t count);

private:
    struct Worker {
        pid_t pid = -1;
        int toWorker = -1;   // job numbers
        int fromWorker = -1; // reports
        int errors = -1;     // its standard error
        bool bBusy = false;
        size_t job = 0;
        std::chrono::steady_clock::time_point started; // of its job
        ExportOutcome partial; // its job's outcome as gathered from its reports
        DocumentFailure killed = DocumentFailure::None; // why this process killed it
        std::string killText;
        bool bStopSent = false; // it was sent the stop signal during its job
        std::string reports;   // bytes read, not yet a whole report
        std::string errorText; // standard error read, not yet a whole line
    };

    bool Spawn(Worker& worker);
    // Starts the worker program on the pipes' child ends; the child's pid, or -1 (errno set).
    pid_t SpawnProgram(int jobs, int reports, int errors);
    [[noreturn]] void WorkerMain(int jobs, int reports);
    bool SendJob(Worker& worker, size_t job);
    void ReadReports(Worker& worker, bool& bEnded);
    // Takes the whole reports held from worker; false when they broke the wire (it is ended).
    bool TakeReports(Worker& worker);
    // Ends worker as one that broke the wire: its document fails with text.
    void Malformed(Worker& worker, const std::string& text);
    void ReadErrors(Worker& worker, bool bFlush);
    void EndWorker(Worker& worker, const std::string& crash);
    void Finish(size_t job, const ExportOutcome* outcome, const std::string& crash);
    // Kills worker for failure (text says why), unless already killed.
    void Kill(Worker& worker, DocumentFailure failure, const std::string& text);
    // Kills the workers past their limits; returns the poll time-out until the next check
    // (-1: none needed).
    int EnforceLimits();
    // Why a worker over the memory limit failed its document.
    std::string MemoryLimitText() const;
    static void CloseFd(int& fd);

    CClient& m_client;
    int m_nWorkers;
    CStopSource& m_stop;
    Limits m_limits;
    std::string m_program; // the worker program; empty: forked workers
    bool m_bStopping = false; // a stop was asked and sent to the running workers
    std::chrono::steady_clock::time_point m_stopAt;
    pid_t m_coordinator = 0;
    std::vector<Worker> m_workers;
    std::vector<char> m_finished; // by job
    size_t m_firstOpen = 0;       // every job before it has finished
};
