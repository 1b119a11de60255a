/*
 * Runs an export worker process that gets its jobs from a coordinator. RunWorkerProgram checks the
 * command line, ties the process to its parent, sets up the stop signals and only then hands over
 * to CWorkerPool::ServeJobs. The handler given there decodes a payload into a WorkerJob and passes
 * it to ExportWorkerJob, which fills the outcome.
 */
#include "WorkerProgram.h"

#include "CStopSignals.h"
#include "CWorkerPool.h"
#include "ExportToolRun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

namespace {

bool ParseNumber(const char* text, long long& value) {
    // Eighteen digits stay below the long long limit of about 9.2e18, so atoll cannot overflow. On
    // false, value is left as it was.
    if (!text || !*text || std::strspn(text, "0123456789") != std::strlen(text) ||
        std::strlen(text) > 18)
        return false;
    value = std::atoll(text);
    return true;
}

} // namespace

bool IsWorkerCommandLine(int argc, const char* const argv[]) {
    return argc >= 2 && std::strcmp(argv[1], "--worker") == 0;
}

void ExportWorkerJob(const WorkerJob& job, CEngineStarter* engine, CExportProgress& progress,
                     const std::function<void(const ImageRecord&)>& onImage,
                     ExportOutcome& outcome) {
    ExportOne(job.options, engine, job.input, job.root, progress, onImage, outcome);
}

int RunWorkerProgram(int argc, const char* const argv[], CEngineStarter* engine) {
    long long maxBytes = 0, parent = 0;
    // The argc test must stay first: it keeps argv[2] and argv[3] from being read when they are
    // absent.
    if (argc != 4 || !IsWorkerCommandLine(argc, argv) || !ParseNumber(argv[2], maxBytes) ||
        !ParseNumber(argv[3], parent)) {
        std::fputs("folinex-export: --worker is started by a coordinator, not by hand\n", stderr);
        return 2;
    }
    // Dies with the coordinator's thread; one that is gone already ends here.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Has to follow prctl, which reports only later deaths: a parent that died earlier has been
    // replaced by now, so the ids differ.
    if (getppid() != static_cast<pid_t>(parent))
        _exit(1);
    // SIGTERM from the coordinator stops the document at its next abort check.
    static CStopSignals stop;
    stop.CloseInChild();
    CWorkerPool::ServeJobs(
        STDIN_FILENO, CWorkerPool::kReportsFd, maxBytes,
        [engine](size_t, const std::string& payload, CExportProgress& progress,
                 const std::function<void(const ImageRecord&)>& onImage, ExportOutcome& outcome) {
            WorkerJob job;
            // An unreadable payload is reported as this document's failure, through the outcome
            // like any other.
            if (!DecodeWorkerJob(payload, job)) {
                outcome.failure = DocumentFailure::ProcessEnded;
                outcome.failureText = "its export process could not read its job";
                return;
            }
            ExportWorkerJob(job, engine, progress, onImage, outcome);
        });
}
