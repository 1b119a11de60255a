// Worker threads: self-deleting start, calls that run on the GUI thread, waiting with events.
#include "AfxSeams.h"
#include "AfxTestDialog.h"

#include <QApplication>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// Handed to the worker by pointer from the test's stack, so a test must wait for the worker before
// its Job goes out of scope.
struct Job {
    CTestDlg* dlg;
    std::atomic<bool> ranOnGuiThread{true};
};

// Runs on the worker and calls the controls directly, as if it were on the GUI thread. Row i is
// added when i rows exist, so the list ends with 20 rows and the last position is 19.
UINT FillList(LPVOID p) {
    auto* job = static_cast<Job*>(p);
    for (int i = 0; i < 20; ++i) {
        job->dlg->m_list.InsertItem(i, "row");
        job->dlg->m_list.SetItemText(i, 1, "Done");
        job->dlg->m_progress.SetPos(i);
    }
    job->dlg->m_btnOk.EnableWindow(FALSE);
    job->dlg->GetMenu()->EnableMenuItem(ID_T_COMMAND, MF_GRAYED);
    return 0;
}

TEST(AfxThread, WorkerCallsRunOnTheGuiThreadWhileItWaits) {
    AfxEnsureGuiApplication();
    RegisterTestTemplate();
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_list.InsertColumn(0, "PDF Files", LVCFMT_LEFT, 100);
    dlg.m_list.InsertColumn(1, "Status", LVCFMT_LEFT, 50);

    QThread* gui = QApplication::instance()->thread();
    // Atomic because the spy runs on whichever thread handles the message, which is the very thing
    // being checked.
    std::atomic<int> offThread{0};
    AfxSetMessageSpy([&](CWnd*, UINT, WPARAM, LPARAM) {
        if (QThread::currentThread() != gui)
            ++offThread;
    });
    Job job{&dlg};
    ASSERT_NE(AfxBeginThread(FillList, &job), nullptr);
    // The worker's calls need the GUI thread, which is waiting here. The wait has to serve them
    // meanwhile, or both threads would block each other for good.
    EXPECT_TRUE(AfxWaitForWorkerThreads());
    AfxSetMessageSpy(nullptr);

    EXPECT_EQ(offThread.load(), 0) << "every message was handled on the GUI thread";
    EXPECT_EQ(dlg.m_list.GetItemCount(), 20);
    EXPECT_EQ(dlg.m_list.GetItemText(19, 1), "Done");
    EXPECT_EQ(dlg.m_progress.GetPos(), 19);
    EXPECT_FALSE(dlg.m_btnOk.IsWindowEnabled());
    EXPECT_EQ(dlg.GetMenu()->GetMenuState(ID_T_COMMAND), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(AfxGetRunningThreadCount(), 0);
}

UINT Nothing(LPVOID) {
    return 0;
}

TEST(AfxThread, StartCanBeMadeToFail) {
    // With the hook returning false, the start gives null, and the failed thread must not stay in
    // the running count.
    AfxSetThreadStartHook([] { return false; });
    EXPECT_EQ(AfxBeginThread(Nothing, nullptr), nullptr);
    AfxSetThreadStartHook(nullptr);
    EXPECT_EQ(AfxGetRunningThreadCount(), 0);
    EXPECT_NE(AfxBeginThread(Nothing, nullptr), nullptr);
    EXPECT_TRUE(AfxWaitForWorkerThreads());
}

// Keeps a worker alive until the test sets the flag, looking at it every 5 ms.
UINT Sleepy(LPVOID p) {
    auto* release = static_cast<std::atomic<bool>*>(p);
    while (!*release)
        QThread::msleep(5);
    return 0;
}

TEST(AfxThread, WaitWithALimitReturnsWhileAWorkerRuns) {
    AfxEnsureGuiApplication();
    std::atomic<bool> release{false};
    ASSERT_NE(AfxBeginThread(Sleepy, &release), nullptr);
    // The worker cannot end yet, so the 50 ms run out and the result is FALSE. The flag must be
    // set before the wait without a limit, which would otherwise not return.
    EXPECT_FALSE(AfxWaitForWorkerThreads(50));
    release = true;
    EXPECT_TRUE(AfxWaitForWorkerThreads());
}

} // namespace

namespace {

// A wait entered from inside a call that a worker queued (as a close posted from a worker's
// call would be) still serves the next worker's calls.
TEST(AfxThread, WaitInsideAQueuedCallStillServesTheWorker) {
    AfxEnsureGuiApplication();
    RegisterTestTemplate();
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_list.InsertColumn(0, "PDF Files", LVCFMT_LEFT, 100);
    dlg.m_list.InsertColumn(1, "Status", LVCFMT_LEFT, 50);
    Job job{&dlg};
    std::atomic<bool> waited{false};
    // The queued call starts the worker and waits for it, so the GUI thread is still inside one
    // queued call when FillList's calls arrive.
    AfxPostToGuiThread([&] {
        EXPECT_NE(AfxBeginThread(FillList, &job), nullptr);
        // The limit of 10000 ms turns a blocked wait into a failed check instead of a hanging
        // test.
        waited = AfxWaitForWorkerThreads(10000) != FALSE;
    });
    // Runs the event loop by hand, since the posted call starts only when events are processed.
    for (int i = 0; i < 1000 && !waited; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(waited);
    EXPECT_EQ(dlg.m_list.GetItemCount(), 20);
}

} // namespace
