// A worker program for the tests: the wire of "folinex-export --worker", with documents that
// misbehave as an engine or a broken worker could, chosen by the input's file title:
//   block      draws page 1 (one image file), begins the next file under a hidden temporary
//              name (as on a file system without unnamed files), then sits in a step that no
//              signal stops
//   crash      the engine crashes (SIGSEGV)
//   hog        takes memory page after page
//   garbage    writes bytes that are no report
//   huge       announces a report of 4 GiB and sends nothing more
//   midrecord  writes half a report and ends
//   chatter    writes 300 KiB to standard error without a line end, then exports for real
// Any other title is exported for real, as the export program does it.
#include "CExportProgress.h"
#include "CStopSignals.h"
#include "CWorkerPool.h"
#include "WorkerProgram.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Title(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    return name.substr(0, name.rfind('.'));
}

void WriteBytes(const std::string& bytes) {
    [[maybe_unused]] ssize_t ignored = write(CWorkerPool::kReportsFd, bytes.data(), bytes.size());
}

std::string Header(char kind, size_t job, uint32_t size) {
    std::string header(13, '\0');
    header[0] = kind;
    const uint64_t number = job;
    std::memcpy(&header[1], &number, 8);
    std::memcpy(&header[9], &size, 4);
    return header;
}

[[noreturn]] void Block() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    while (true)
        pause();
}

void Misbehave(size_t job, const WorkerJob& work, CExportProgress& progress,
               const std::function<void(const ImageRecord&)>& onImage, ExportOutcome& outcome) {
    const std::string title = Title(work.input);
    if (title == "block") {
        progress.OnDocumentPages(3);
        ImageRecord record;
        record.page = 1;
        record.file = ImageFileName(work.root, 0, ImageKind::Ppm);
        const std::string pixel("P6\n1 1\n255\n\x01\x02\x03", 14);
        const int fd = open(record.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] ssize_t ignored = write(fd, pixel.data(), pixel.size());
            close(fd);
        }
        record.bWritten = true;
        record.bytes = static_cast<int64_t>(pixel.size());
        onImage(record);
        progress.OnPageDone(1);
        const std::string folder = work.root.substr(0, work.root.rfind('/') + 1);
        const std::string name = work.root.substr(work.root.rfind('/') + 1);
        const std::string temp =
            folder + "." + name + "-001.ppm." + std::to_string(getpid()) + "-1f.tmp";
        const int partial = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (partial >= 0) {
            [[maybe_unused]] ssize_t ignored = write(partial, "P6\n", 3);
            close(partial);
        }
        Block();
    }
    if (title == "crash") {
        progress.OnDocumentPages(1);
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    }
    if (title == "hog") {
        progress.OnDocumentPages(1000);
        std::vector<std::vector<char>> held;
        for (int page = 1; page <= 1000; ++page) {
            held.emplace_back(16u << 20, static_cast<char>(page));
            progress.OnPageDone(page);
        }
    }
    if (title == "garbage") {
        WriteBytes(std::string(64, 'Z'));
        Block();
    }
    if (title == "huge") {
        WriteBytes(Header('R', job, 0xFFFFFFF0u));
        Block();
    }
    if (title == "midrecord") {
        WriteBytes(Header('R', job, 100).substr(0, 6));
        _exit(0);
    }
    if (title == "chatter") {
        const std::string text(300 << 10, 'x');
        [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
    }
    ExportWorkerJob(work, nullptr, progress, onImage, outcome);
}

} // namespace

int main(int argc, char* argv[]) {
    if (!IsWorkerCommandLine(argc, argv) || argc != 4)
        return 2;
    // As the export program: SIGTERM stops a real export at its next abort check.
    static CStopSignals stop;
    stop.CloseInChild();
    CWorkerPool::ServeJobs(
        STDIN_FILENO, CWorkerPool::kReportsFd, std::atoll(argv[2]),
        [](size_t job, const std::string& payload, CExportProgress& progress,
           const std::function<void(const ImageRecord&)>& onImage, ExportOutcome& outcome) {
            WorkerJob work;
            if (DecodeWorkerJob(payload, work))
                Misbehave(job, work, progress, onImage, outcome);
        });
}
