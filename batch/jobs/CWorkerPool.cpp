#include "CWorkerPool.h"

#include "CExportProgress.h"
#include "CStopSignals.h"
#include "CStopSource.h"
#include "WorkerWire.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A report from a worker: kind, job number, payload size, then the payload. kOverMemory: the
// worker found itself over the memory limit and waits to be killed for it.
enum : char { kPages = 'P', kPageDone = 'D', kImage = 'I', kResult = 'R', kOverMemory = 'M' };
constexpr size_t kHeaderSize = 1 + 8 + 4;

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

void SendReport(int fd, char kind, size_t job, const std::string& payload) {
    std::string frame(kHeaderSize, '\0');
    frame[0] = kind;
    const uint64_t number = job;
    const uint32_t size = static_cast<uint32_t>(payload.size());
    std::memcpy(&frame[1], &number, 8);
    std::memcpy(&frame[9], &size, 4);
    frame += payload;
    // The coordinator is gone: nobody wants the rest.
    if (!WriteAll(fd, frame.data(), frame.size()))
        _exit(1);
}

std::string IntPayload(int value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Resident memory in bytes of the process whose statm file is path; 0 when it cannot be read.
int64_t ResidentBytes(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    ssize_t n;
    while ((n = read(fd, text, sizeof text - 1)) < 0 && errno == EINTR) {
    }
    close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    long long size = 0, resident = 0;
    if (std::sscanf(text, "%lld %lld", &size, &resident) != 2)
        return 0;
    return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

int64_t ResidentBytes(pid_t pid) {
    return ResidentBytes("/proc/" + std::to_string(pid) + "/statm");
}

// Inside a worker, as a document begins and between its pages: a worker over the memory limit
// (maxBytes, 0: none) tells the coordinator, which kills it as its poll would have, and waits
// for that; so a worker already over the limit writes nothing more, however late the poll.
void CheckOwnMemory(int fd, size_t job, int64_t maxBytes) {
    if (maxBytes <= 0 || ResidentBytes(std::string("/proc/self/statm")) <= maxBytes)
        return;
    SendReport(fd, kOverMemory, job, "");
    while (true)
        pause(); // the coordinator's SIGKILL, or its own end (the death signal)
}

// Page reports to the coordinator, the stop check and the memory check, inside a worker.
class CWorkerProgress : public CExportProgress {
public:
    CWorkerProgress(int fd, size_t job, int64_t maxMemoryBytes)
        : m_fd(fd), m_job(job), m_nMaxMemory(maxMemoryBytes) {}
    void OnDocumentPages(int pageCount) override {
        SendReport(m_fd, kPages, m_job, IntPayload(pageCount));
        CheckOwnMemory(m_fd, m_job, m_nMaxMemory);
    }
    void OnPageDone(int pageNumber) override {
        SendReport(m_fd, kPageDone, m_job, IntPayload(pageNumber));
        CheckOwnMemory(m_fd, m_job, m_nMaxMemory);
    }
    bool ShouldStop() override { return CStopSignals::Received() != 0; }

private:
    int m_fd;
    size_t m_job;
    int64_t m_nMaxMemory;
};

std::string EndText(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return "its export process was killed by signal " + std::to_string(signal) + " (" +
               strsignal(signal) + ")";
    }
    if (WIFEXITED(status))
        return "its export process ended with status " + std::to_string(WEXITSTATUS(status)) +
               " before it reported";
    return "its export process ended before it reported";
}

// A signal by which the engine itself ends a process: a fault in its code, not a kill from
// outside.
bool IsCrashSignal(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGABRT || signal == SIGILL ||
           signal == SIGFPE;
}

bool ReadAll(int fd, char* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, data + got, size - got);
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// A job on the jobs pipe: its number, the payload's size, then the payload.
constexpr size_t kJobHeaderSize = 8 + 4;

} // namespace

CWorkerPool::CWorkerPool(CClient& client, int workers, CStopSource& stop, const Limits& limits)
    : m_client(client), m_nWorkers(std::max(workers, 1)), m_stop(stop), m_limits(limits),
      m_coordinator(getpid()) {}

CWorkerPool::CWorkerPool(CClient& client, int workers, CStopSource& stop)
    : CWorkerPool(client, workers, stop, Limits()) {}

CWorkerPool::~CWorkerPool() {
    for (Worker& worker : m_workers) {
        CloseFd(worker.toWorker);
        CloseFd(worker.fromWorker);
        CloseFd(worker.errors);
        while (worker.pid > 0 && waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void CWorkerPool::CloseFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

bool CWorkerPool::Spawn(Worker& worker) {
    int jobs[2], reports[2], errors[2];
    if (pipe2(jobs, O_CLOEXEC) != 0)
        return false;
    if (pipe2(reports, O_CLOEXEC) != 0) {
        close(jobs[0]);
        close(jobs[1]);
        return false;
    }
    if (pipe2(errors, O_CLOEXEC) != 0) {
        for (int fd : {jobs[0], jobs[1], reports[0], reports[1]})
            close(fd);
        return false;
    }
    std::fflush(nullptr);
    const pid_t pid = m_program.empty() ? fork() : SpawnProgram(jobs[0], reports[1], errors[1]);
    if (pid == 0 && m_program.empty()) {
        // A worker dies with its coordinator, however the coordinator ends; one that it
        // outlived already (before the request took effect) ends at once.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != m_coordinator)
            _exit(1);
        // The other workers' pipes must not stay open here, or they would never see their end.
        for (Worker& other : m_workers) {
            CloseFd(other.toWorker);
            CloseFd(other.fromWorker);
            CloseFd(other.errors);
        }
        close(jobs[1]);
        close(reports[0]);
        close(errors[0]);
        dup2(errors[1], STDERR_FILENO);
        close(errors[1]);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            if (null > STDERR_FILENO)
                close(null);
        }
        WorkerMain(jobs[0], reports[1]);
    }
    close(jobs[0]);
    close(reports[1]);
    close(errors[1]);
    if (pid < 0) {
        for (int fd : {jobs[1], reports[0], errors[0]})
            close(fd);
        return false;
    }
    fcntl(reports[0], F_SETFL, O_NONBLOCK);
    fcntl(errors[0], F_SETFL, O_NONBLOCK);
    worker = Worker();
    worker.pid = pid;
    worker.toWorker = jobs[1];
    worker.fromWorker = reports[0];
    worker.errors = errors[0];
    return true;
}

pid_t CWorkerPool::SpawnProgram(int jobs, int reports, int errors) {
    // The child's ends, above the numbers they take in the child, so that each dup2 below
    // makes a copy without close-on-exec.
    int high[3] = {-1, -1, -1};
    const int ends[3] = {jobs, reports, errors};
    pid_t pid = -1;
    int error = 0;
    for (int i = 0; i < 3; ++i)
        if ((high[i] = fcntl(ends[i], F_DUPFD_CLOEXEC, 10)) < 0)
            error = errno;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (error == 0 && posix_spawn_file_actions_init(&actions) == 0) {
        if (posix_spawnattr_init(&attributes) == 0) {
            posix_spawn_file_actions_adddup2(&actions, high[0], STDIN_FILENO);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, high[2], STDERR_FILENO);
            posix_spawn_file_actions_adddup2(&actions, high[1], kReportsFd);
            // The worker starts with no signal blocked or ignored that the caller's thread had.
            sigset_t none, all;
            sigemptyset(&none);
            sigfillset(&all);
            posix_spawnattr_setsigmask(&attributes, &none);
            sigset_t defaults;
            sigemptyset(&defaults);
            for (int signal : {SIGINT, SIGTERM, SIGPIPE, SIGCHLD})
                sigaddset(&defaults, signal);
            posix_spawnattr_setsigdefault(&attributes, &defaults);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
            const std::string limit = std::to_string(m_limits.maxMemoryBytes);
            const std::string parent = std::to_string(getpid());
            const char* const argv[] = {m_program.c_str(), "--worker", limit.c_str(),
                                        parent.c_str(), nullptr};
            error = posix_spawn(&pid, m_program.c_str(), &actions, &attributes,
                                const_cast<char* const*>(argv), environ);
            if (error != 0)
                pid = -1;
            posix_spawnattr_destroy(&attributes);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    for (int fd : high)
        if (fd >= 0)
            close(fd);
    errno = error;
    return pid;
}

void CWorkerPool::WorkerMain(int jobs, int reports) {
    m_stop.CloseInChild();
    ServeJobs(jobs, reports, m_limits.maxMemoryBytes,
              [this](size_t job, const std::string&, CExportProgress& progress,
                     const std::function<void(const ImageRecord&)>& onImage,
                     ExportOutcome& outcome) { m_client.Export(job, progress, onImage, outcome); });
}

void CWorkerPool::ServeJobs(int jobs, int reports, int64_t maxMemoryBytes,
                            const WorkerExport& exportJob) {
    std::signal(SIGPIPE, SIG_IGN);
    CStopSignals::Clear();
    char header[kJobHeaderSize];
    if (!ReadAll(jobs, header, sizeof header))
        _exit(0); // no job, or no coordinator
    uint64_t job = 0;
    uint32_t size = 0;
    std::memcpy(&job, header, 8);
    std::memcpy(&size, header + 8, 4);
    std::string payload(size, '\0');
    if (size > 0 && !ReadAll(jobs, &payload[0], size))
        _exit(1);
    CheckOwnMemory(reports, job, maxMemoryBytes);
    CWorkerProgress progress(reports, job, maxMemoryBytes);
    ExportOutcome outcome;
    const auto onImage = [reports, job](const ImageRecord& record) {
        SendReport(reports, kImage, job, EncodeRecord(record));
    };
    exportJob(job, payload, progress, onImage, outcome);
    std::fflush(stderr);
    SendReport(reports, kResult, job, EncodeOutcome(outcome));
    // One job per process: its sandbox was made for that job's document alone, and the next
    // document must not find this one's engine state.
    _exit(0);
}

bool CWorkerPool::SendJob(Worker& worker, size_t job) {
    const std::string payload = m_program.empty() ? std::string() : m_client.JobPayload(job);
    std::string frame(kJobHeaderSize, '\0');
    const uint64_t number = job;
    const uint32_t size = static_cast<uint32_t>(payload.size());
    std::memcpy(&frame[0], &number, 8);
    std::memcpy(&frame[8], &size, 4);
    frame += payload;
    return WriteAll(worker.toWorker, frame.data(), frame.size());
}

void CWorkerPool::ReadErrors(Worker& worker, bool bFlush) {
    char buffer[4096];
    while (worker.errors >= 0) {
        const ssize_t n = read(worker.errors, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                CloseFd(worker.errors);
            break;
        }
        worker.errorText.append(buffer, static_cast<size_t>(n));
        size_t start = 0, end;
        while ((end = worker.errorText.find('\n', start)) != std::string::npos ||
               worker.errorText.size() - start >= kMaxLineBytes) {
            // A line without an end for too long goes out in pieces: nothing here grows with it.
            if (end == std::string::npos || end - start > kMaxLineBytes) {
                m_client.OnWorkerLine(worker.job, worker.errorText.substr(start, kMaxLineBytes));
                start += kMaxLineBytes;
                continue;
            }
            // Empty lines only separate the export's announcements.
            if (end > start)
                m_client.OnWorkerLine(worker.job, worker.errorText.substr(start, end - start));
            start = end + 1;
        }
        worker.errorText.erase(0, start);
    }
    if (bFlush && !worker.errorText.empty()) {
        m_client.OnWorkerLine(worker.job, worker.errorText);
        worker.errorText.clear();
    }
}

void CWorkerPool::ReadReports(Worker& worker, bool& bEnded) {
    char buffer[65536];
    // Read a chunk, take the whole reports in it: what is held stays below one report's bound
    // however fast the worker writes.
    while (worker.fromWorker >= 0) {
        const ssize_t n = read(worker.fromWorker, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            bEnded = true;
        if (n <= 0)
            break;
        worker.reports.append(buffer, static_cast<size_t>(n));
        if (!TakeReports(worker))
            return;
    }
}

bool CWorkerPool::TakeReports(Worker& worker) {
    size_t at = 0;
    while (worker.reports.size() - at >= kHeaderSize) {
        uint64_t job;
        uint32_t size;
        std::memcpy(&job, &worker.reports[at + 1], 8);
        std::memcpy(&size, &worker.reports[at + 9], 4);
        const char kind = worker.reports[at];
        const bool bKnown = kind == kPages || kind == kPageDone || kind == kImage ||
                            kind == kResult || kind == kOverMemory;
        // Only its own job, a known kind and a bounded length: anything else is a broken
        // worker, and waiting for the rest of a huge length would only hold memory.
        if (!bKnown || size > kMaxReportBytes || !worker.bBusy || job != worker.job ||
            ((kind == kPages || kind == kPageDone) && size != sizeof(int))) {
            Malformed(worker, "its export process sent a malformed report");
            return false;
        }
        if (worker.reports.size() - at < kHeaderSize + size)
            break;
        const std::string payload = worker.reports.substr(at + kHeaderSize, size);
        at += kHeaderSize + size;
        int value = 0;
        if (kind != kResult && payload.size() == sizeof value)
            std::memcpy(&value, payload.data(), sizeof value);
        if (kind == kPages) {
            worker.partial.pageCount = value;
            m_client.OnPages(job, value);
        } else if (kind == kPageDone) {
            ++worker.partial.pagesDrawn;
            m_client.OnPageDone(job, value);
        } else if (kind == kImage) {
            ImageRecord record;
            if (!DecodeRecord(payload, record)) {
                Malformed(worker, "its export process sent a malformed image record");
                return false;
            }
            worker.partial.CountImage(record);
            m_client.OnImage(job, record);
        } else if (kind == kOverMemory) {
            // Killed whatever it was doing: it waits for that.
            Kill(worker, DocumentFailure::MemoryLimit, MemoryLimitText());
        } else if (kind == kResult) {
            ExportOutcome outcome;
            if (!DecodeOutcome(payload, outcome)) {
                Malformed(worker, "its export process sent a malformed report");
                return false;
            }
            // What the worker wrote to standard error before its report belongs before it.
            ReadErrors(worker, true);
            worker.bBusy = false;
            // It ends after one job (its sandbox was made for that document); a new process
            // takes the next.
            CloseFd(worker.toWorker);
            Finish(job, &outcome, "");
        }
    }
    worker.reports.erase(0, at);
    return true;
}

void CWorkerPool::Malformed(Worker& worker, const std::string& text) {
    worker.reports.clear();
    if (worker.bBusy) {
        Kill(worker, DocumentFailure::ProcessEnded, text);
    } else if (worker.pid > 0) {
        // Between jobs it has no document to fail; it is only ended.
        worker.killed = DocumentFailure::ProcessEnded;
        kill(worker.pid, SIGKILL);
    }
    // Nothing more is read from it: its end is taken at once.
    CloseFd(worker.fromWorker);
    EndWorker(worker, text);
}

void CWorkerPool::EndWorker(Worker& worker, const std::string& crash) {
    if (worker.fromWorker >= 0) {
        // What it reported before it ended counts, whatever ended it.
        bool bEnded = false;
        ReadReports(worker, bEnded);
    }
    CloseFd(worker.toWorker);
    CloseFd(worker.fromWorker);
    int status = 0;
    // A stop signal may interrupt the wait; the worker must still be reaped.
    while (worker.pid > 0 && waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker.pid = -1;
    ReadErrors(worker, true);
    CloseFd(worker.errors);
    if (worker.bBusy) {
        worker.bBusy = false;
        // What it reported of its document stands: its pages and the files it completed.
        ExportOutcome outcome = std::move(worker.partial);
        outcome.elapsedSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - worker.started)
                .count();
        if (worker.killed != DocumentFailure::None) {
            outcome.failure = worker.killed;
            outcome.failureText = worker.killText;
        } else if (worker.bStopSent) {
            // Ended by the stop signal before it could report: stopped on request.
            outcome.failure = DocumentFailure::Aborted;
            outcome.failureText = "aborted";
        } else if (crash.empty() && WIFSIGNALED(status) && IsCrashSignal(WTERMSIG(status))) {
            outcome.failure = DocumentFailure::EngineCrash;
            outcome.failureText = "the PDF engine crashed: " + EndText(status);
        } else {
            outcome.failure = DocumentFailure::ProcessEnded;
            outcome.failureText = crash.empty() ? EndText(status) : crash;
        }
        Finish(worker.job, &outcome, "");
    }
}

void CWorkerPool::Kill(Worker& worker, DocumentFailure failure, const std::string& text) {
    if (worker.pid <= 0 || worker.killed != DocumentFailure::None)
        return;
    worker.killed = failure;
    worker.killText = text;
    kill(worker.pid, SIGKILL);
}

int CWorkerPool::EnforceLimits() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    int timeout = -1;
    const auto sooner = [&timeout](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
    for (Worker& worker : m_workers) {
        if (worker.pid <= 0 || worker.killed != DocumentFailure::None)
            continue;
        if (m_bStopping) {
            // Asked to stop: the grace, then the kill; also for a worker between documents that
            // has not ended by itself.
            const auto end = m_stopAt + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(kStopGraceSeconds));
            if (now >= end) {
                Kill(worker, DocumentFailure::Aborted, "aborted");
                continue;
            }
            sooner(static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1));
        }
        if (!worker.bBusy)
            continue;
        if (m_limits.timeLimitSeconds > 0) {
            const auto end =
                worker.started +
                std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(m_limits.timeLimitSeconds + kGraceSeconds));
            if (now >= end) {
                Kill(worker, DocumentFailure::TimeLimit, "time limit reached");
                continue;
            }
            sooner(static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1));
        }
        if (m_limits.maxMemoryBytes > 0) {
            if (ResidentBytes(worker.pid) > m_limits.maxMemoryBytes) {
                Kill(worker, DocumentFailure::MemoryLimit, MemoryLimitText());
                continue;
            }
            sooner(kMemoryPollMs);
        }
    }
    return timeout;
}

std::string CWorkerPool::MemoryLimitText() const {
    return "ran out of memory (limit " + std::to_string(m_limits.maxMemoryBytes >> 20) + " MiB)";
}

void CWorkerPool::Finish(size_t job, const ExportOutcome* outcome, const std::string& crash) {
    if (job < m_finished.size())
        m_finished[job] = 1;
    while (m_firstOpen < m_finished.size() && m_finished[m_firstOpen])
        ++m_firstOpen;
    m_client.OnFinished(job, outcome, crash);
}

int CWorkerPool::Run(size_t count) {
    m_workers.assign(std::min(count, static_cast<size_t>(m_nWorkers)), Worker());
    m_finished.assign(count, 0);
    m_firstOpen = 0;
    const size_t window = kHeldOutcomes + static_cast<size_t>(m_nWorkers);
    size_t next = 0; // the next job to start
    int stopSignal = 0;
    std::string spawnError;
    m_bStopping = false;

    bool bKilledAll = false;
    while (true) {
        if (!bKilledAll && m_stop.StopCount() >= 2) {
            // Asked twice: the running documents end now.
            bKilledAll = true;
            for (Worker& worker : m_workers)
                if (worker.bBusy)
                    Kill(worker, DocumentFailure::Aborted, "aborted");
        }
        if (stopSignal == 0 && m_stop.StopRequested() != 0) {
            stopSignal = m_stop.StopRequested();
            m_bStopping = true;
            m_stopAt = std::chrono::steady_clock::now();
            // Sent again in case the signal came to this process only (kill PID).
            for (Worker& worker : m_workers) {
                if (worker.pid > 0 && worker.bBusy) {
                    worker.bStopSent = true;
                    kill(worker.pid, stopSignal);
                } else {
                    CloseFd(worker.toWorker);
                }
            }
        }
        const bool bMoreToStart = stopSignal == 0 && next < count;
        size_t busy = 0;
        size_t alive = 0;
        for (Worker& worker : m_workers) {
            if (worker.pid <= 0 && bMoreToStart && spawnError.empty()) {
                if (!Spawn(worker))
                    spawnError =
                        std::string("cannot start an export process: ") + std::strerror(errno);
            }
            if (worker.pid <= 0)
                continue;
            ++alive;
            if (!worker.bBusy && worker.toWorker >= 0 && next < count && stopSignal == 0 &&
                next < m_firstOpen + window) {
                if (SendJob(worker, next)) {
                    worker.bBusy = true;
                    worker.job = next++;
                    worker.started = std::chrono::steady_clock::now();
                    worker.partial = ExportOutcome();
                    worker.killed = DocumentFailure::None;
                    worker.bStopSent = false;
                } else {
                    CloseFd(worker.toWorker); // its end shows as the end of its reports
                }
            }
            if (!worker.bBusy && (next >= count || stopSignal != 0))
                CloseFd(worker.toWorker); // nothing more for it: it ends
            if (worker.bBusy)
                ++busy;
        }
        if (alive == 0) {
            // No process can run the rest: each job still to start fails with the reason.
            while (stopSignal == 0 && next < count)
                Finish(next++, nullptr, spawnError);
            break;
        }
        if (busy == 0 && (next >= count || stopSignal != 0)) {
            // Every worker has been told to end; wait for each below.
            bool bAnyLeft = false;
            for (Worker& worker : m_workers)
                bAnyLeft = bAnyLeft || worker.pid > 0;
            if (!bAnyLeft)
                break;
        }

        std::vector<pollfd> fds{{m_stop.WakeFd(), POLLIN, 0}};
        std::vector<std::pair<size_t, bool>> owners{{SIZE_MAX, false}};
        for (size_t i = 0; i < m_workers.size(); ++i) {
            if (m_workers[i].pid <= 0)
                continue;
            if (m_workers[i].fromWorker >= 0) {
                fds.push_back({m_workers[i].fromWorker, POLLIN, 0});
                owners.push_back({i, true});
            }
            if (m_workers[i].errors >= 0) {
                fds.push_back({m_workers[i].errors, POLLIN, 0});
                owners.push_back({i, false});
            }
        }
        const int timeout = EnforceLimits();
        const int ready = poll(fds.data(), fds.size(), timeout);
        if (ready == 0)
            continue; // a limit to check
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            spawnError =
                std::string("cannot wait for the export processes: ") + std::strerror(errno);
            for (Worker& worker : m_workers)
                if (worker.pid > 0)
                    kill(worker.pid, SIGKILL);
        }
        if (fds[0].revents)
            m_stop.DrainWake();
        for (size_t k = 1; k < fds.size(); ++k) {
            if (!fds[k].revents)
                continue;
            Worker& worker = m_workers[owners[k].first];
            if (worker.pid <= 0)
                continue;
            if (!owners[k].second) {
                ReadErrors(worker, false);
                continue;
            }
            bool bEnded = false;
            ReadReports(worker, bEnded);
            if (bEnded)
                EndWorker(worker, "");
        }
    }
    for (Worker& worker : m_workers)
        if (worker.pid > 0)
            EndWorker(worker, "");
    return stopSignal;
}
