#pragma once
// Worker threads. A thread object deletes itself when its procedure returns; nothing joins it.
// The GUI thread can wait for the running workers while it keeps processing events, so that a
// worker's calls to the dialog (which run on the GUI thread) still go through.
#include "AfxDefs.h"

typedef UINT (*AFX_THREADPROC)(LPVOID pParam);

class CWinThread {
private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, void*);
    CWinThread(AFX_THREADPROC pfn, LPVOID pParam) : m_pfnThreadProc(pfn), m_pThreadParams(pParam) {}
    void Run();
    AFX_THREADPROC m_pfnThreadProc;
    LPVOID m_pThreadParams;
};

// Starts pfnThreadProc(pParam) on a new thread at once. Returns the thread object, which the
// caller must not use once the procedure may have returned, or null when the thread could not
// be started (or the CAfxServices in place refused it). Priority, stack size, flags and security are ignored.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, void* lpSecurityAttrs = nullptr);

// Number of threads started by AfxBeginThread whose procedure has not returned yet. Any thread.
int AfxGetRunningThreadCount();

// Waits until no started thread runs or dwTimeoutMs passes (INFINITE: no limit). On the GUI
// thread it runs a nested event loop meanwhile, so queued calls from the workers are served;
// elsewhere it blocks. TRUE when no thread runs any more.
BOOL AfxWaitForWorkerThreads(DWORD dwTimeoutMs = INFINITE);
