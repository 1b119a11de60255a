#include "CWinThread.h"

#include "AfxGuiThread.h"
#include "CAfxServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
// Never destroyed: a worker whose object deletes itself may still be signalling while the
// process runs its exit-time destructors.
std::mutex& g_lock = *new std::mutex;
std::condition_variable& g_ended = *new std::condition_variable;
int g_running = 0;
} // namespace

void CWinThread::Run() {
    m_pfnThreadProc(m_pThreadParams);
    delete this;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        --g_running;
        g_ended.notify_all();
    }
    AfxWakeGuiThread(); // a GUI thread waiting in AfxWaitForWorkerThreads re-checks
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int, UINT, DWORD, void*) {
    if (!pfnThreadProc)
        return nullptr;
    if (AfxIsGuiThread() && QCoreApplication::instance())
        AfxEnsureGuiApplication(); // readies the queue that carries the worker's calls
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        ++g_running;
    }
    CAfxServices* services = AfxGetServices();
    auto run = [thread] { thread->Run(); };
    if (!(services ? services->StartThread(run) : CAfxServices::SystemStartThread(run))) {
        {
            std::lock_guard<std::mutex> guard(g_lock);
            --g_running;
        }
        delete thread;
        return nullptr;
    }
    return thread;
}

int AfxGetRunningThreadCount() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_running;
}

BOOL AfxWaitForWorkerThreads(DWORD dwTimeoutMs) {
    QDeadlineTimer deadline = dwTimeoutMs == INFINITE ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                      : QDeadlineTimer(dwTimeoutMs);
    if (!AfxIsGuiThread() || !QCoreApplication::instance()) {
        std::unique_lock<std::mutex> guard(g_lock);
        auto done = [] { return g_running == 0; };
        if (dwTimeoutMs == INFINITE)
            g_ended.wait(guard, done);
        else
            g_ended.wait_for(guard, std::chrono::milliseconds(dwTimeoutMs), done);
        return g_running == 0;
    }
    // The workers' calls are run here directly, so the wait also works when it was entered from
    // one of those calls (when the loop does not dispatch the queue again); the loop is woken by
    // each call and each worker's end, and a short timer keeps it from sleeping through either.
    QTimer tick;
    tick.start(10);
    QEventLoop loop;
    while (AfxGetRunningThreadCount() > 0 && !deadline.hasExpired()) {
        AfxRunQueuedCalls();
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    AfxRunQueuedCalls();
    return AfxGetRunningThreadCount() == 0;
}
