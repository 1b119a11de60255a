#include "AfxGuiThread.h"

#include "AfxCommandLine.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Calls from other threads travel through this queue, guarded by a standard mutex, and an
// eventfd wakes the GUI thread's event loop through a socket notifier. Passing nothing through
// Qt's own cross-thread event queue keeps every hand-over visible to ThreadSanitizer.
struct CallQueue {
    std::mutex lock;
    std::deque<std::function<void()>> calls;
    int wakeFd = -1;
};

CallQueue& Queue() {
    static CallQueue* queue = [] {
        auto* q = new CallQueue; // lives for the process: workers may post until they end
        q->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return q;
    }();
    return *queue;
}

void RunQueuedCalls() {
    CallQueue& q = Queue();
    uint64_t count = 0;
    while (read(q.wakeFd, &count, sizeof count) > 0) {
    }
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            if (q.calls.empty())
                return;
            call = std::move(q.calls.front());
            q.calls.pop_front();
        }
        call(); // may open a nested loop, which drains the rest of the queue itself
    }
}

void InstallNotifier() {
    static QSocketNotifier* notifier = nullptr;
    if (notifier)
        return;
    notifier = new QSocketNotifier(Queue().wakeFd, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { RunQueuedCalls(); });
}

int g_argc = 0;
char** g_argv = nullptr;
char g_defaultArg0[] = "folinex";
char* g_defaultArgv[] = {g_defaultArg0, nullptr};

} // namespace

void AfxEnsureGuiApplication() {
    if (!QCoreApplication::instance()) {
        const CommandLine& cmd = AfxGetCommandLine();
        if (cmd.argc > 0) {
            g_argc = cmd.argc;
            g_argv = cmd.argv;
        } else {
            g_argc = 1;
            g_argv = g_defaultArgv;
        }
        // Owned for the process; a global pointer keeps it reachable until exit.
        static QApplication* app = new QApplication(g_argc, g_argv);
        (void)app;
    }
    InstallNotifier();
}

void AfxRunQueuedCalls() {
    RunQueuedCalls();
}

bool AfxIsGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void AfxPostToGuiThread(std::function<void()> fn) {
    CallQueue& q = Queue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        q.calls.push_back(std::move(fn));
    }
    AfxWakeGuiThread();
}

void AfxWakeGuiThread() {
    uint64_t one = 1;
    ssize_t n = write(Queue().wakeFd, &one, sizeof one);
    (void)n; // a full counter still wakes the reader
}

void AfxCallOnGuiThread(const std::function<void()>& fn) {
    if (AfxIsGuiThread()) {
        fn();
        return;
    }
    struct Done {
        std::mutex lock;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    AfxPostToGuiThread([&fn, done] {
        fn();
        {
            std::lock_guard<std::mutex> guard(done->lock);
            done->done = true;
        }
        done->cv.notify_one();
    });
    std::unique_lock<std::mutex> guard(done->lock);
    done->cv.wait(guard, [&] { return done->done; });
}
