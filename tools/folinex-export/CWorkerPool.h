#pragma once
// Runs the exports of a batch in worker processes forked from this one, a few at a time: the
// engine's state is process-wide, so each process exports one document at a time. The
// coordinator (this process) hands out job numbers over a pipe, relays what the workers write
// to standard error line by line, and gets each outcome back in any order. Never a shell, never
// an exec: the workers run this process's own code.
#include "ExportOutcome.h"

#include <string>
#include <sys/types.h>
#include <vector>

class CExportProgress;
class CStopSignals;

class CWorkerPool {
public:
    class CClient {
    public:
        virtual ~CClient() = default;
        // In a worker process: exports job index. progress carries the page reports to the
        // coordinator and the stop check (a received SIGINT or SIGTERM).
        virtual void Export(size_t index, CExportProgress& progress, ExportOutcome& outcome) = 0;
        // In the coordinator, on its thread, as the workers report:
        virtual void OnPages(size_t index, int pageCount) = 0;
        virtual void OnPageDone(size_t index, int page) = 0;
        // One line (without its end) that a worker wrote to standard error while it ran job
        // index (or after it).
        virtual void OnWorkerLine(size_t index, const std::string& line) = 0;
        // Job index ended: outcome, or null with crash saying why its worker ended without one.
        virtual void OnFinished(size_t index, const ExportOutcome* outcome,
                                const std::string& crash) = 0;
    };

    // workers: at most this many processes (from 1). stop: the stop signals, installed.
    CWorkerPool(CClient& client, int workers, CStopSignals& stop);
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // Runs jobs 0..count-1, started in order; job k starts only when every job before
    // k - 4 * workers has finished, so the outcomes held for in-order reporting stay bounded.
    // A worker that dies is replaced. Returns when every job has finished, or, after a stop
    // signal, when the running jobs have ended (they are sent the signal; the rest never start).
    // Every worker has been waited for on return. Returns the stop signal, or 0.
    int Run(size_t count);

private:
    struct Worker {
        pid_t pid = -1;
        int toWorker = -1;   // job numbers
        int fromWorker = -1; // reports
        int errors = -1;     // its standard error
        bool bBusy = false;
        size_t job = 0;
        std::string reports;   // bytes read, not yet a whole report
        std::string errorText; // standard error read, not yet a whole line
    };

    bool Spawn(Worker& worker);
    [[noreturn]] void WorkerMain(int jobs, int reports);
    void ReadReports(Worker& worker, bool& bEnded);
    void ReadErrors(Worker& worker, bool bFlush);
    void EndWorker(Worker& worker, const std::string& crash);
    void Finish(size_t job, const ExportOutcome* outcome, const std::string& crash);
    static void CloseFd(int& fd);

    CClient& m_client;
    int m_nWorkers;
    CStopSignals& m_stop;
    std::vector<Worker> m_workers;
    std::vector<char> m_finished; // by job
    size_t m_firstOpen = 0;       // every job before it has finished
};
