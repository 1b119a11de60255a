#include "CWinThread.h"

#include "AfxGuiThread.h"
#include "AfxSeams.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
std::mutex g_lock;
std::condition_variable g_ended;
int g_running = 0;
DWORD g_nextId = 1;

AfxThreadStartHook& StartHook() {
    static AfxThreadStartHook hook;
    return hook;
}
} // namespace

void AfxSetThreadStartHook(AfxThreadStartHook hook) {
    StartHook() = std::move(hook);
}

void CWinThread::Run() {
    m_pfnThreadProc(m_pThreadParams);
    delete this;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        --g_running;
    }
    g_ended.notify_all();
    AfxWakeGuiThread(); // a GUI thread waiting in AfxWaitForWorkerThreads re-checks
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int, UINT, DWORD, void*) {
    if (!pfnThreadProc || (StartHook() && !StartHook()()))
        return nullptr;
    if (AfxIsGuiThread() && QCoreApplication::instance())
        AfxEnsureGuiApplication(); // readies the queue that carries the worker's calls
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        thread->m_nThreadID = g_nextId++;
        ++g_running;
    }
    try {
        std::thread([thread] { thread->Run(); }).detach();
    } catch (const std::system_error&) {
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
    // Woken by the workers' calls and by each worker's end; a timer wakes a wait with a limit.
    QTimer tick;
    if (dwTimeoutMs != INFINITE)
        tick.start(20);
    QEventLoop loop;
    while (AfxGetRunningThreadCount() > 0 && !deadline.hasExpired())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    return AfxGetRunningThreadCount() == 0;
}
