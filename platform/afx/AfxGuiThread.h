#pragma once
// The dialog's thread (the thread of the QApplication) and how other threads reach it.
// A worker's calls that are messages sent to a window run synchronously on this thread, which
// keeps processing its events while it waits for a worker; no lock is held around the calls.
#include "AfxDefs.h"

#include <functional>

// Creates the QApplication on first call (with the command line given to AfxSetCommandLine, or
// an empty one), and readies the queue that carries other threads' calls. GUI thread only.
void AfxEnsureGuiApplication();

// True on the QApplication's thread (also true when no QApplication exists yet).
bool AfxIsGuiThread();

// Runs fn on the GUI thread and returns when it has run: directly on the GUI thread, otherwise
// queued to it while the caller blocks. The GUI thread runs queued calls whenever it processes
// events (modal loops and AfxWaitForWorkerThreads included).
void AfxCallOnGuiThread(const std::function<void()>& fn);

// Queues fn to run on the GUI thread once it next processes events; returns at once, any thread.
void AfxPostToGuiThread(std::function<void()> fn);

// Runs the calls other threads have queued so far. GUI thread only; the event loop does this by
// itself, waits call it directly so they never depend on the loop's dispatch state.
void AfxRunQueuedCalls();

// Wakes the GUI thread's event processing (used when a worker ends). Any thread.
void AfxWakeGuiThread();
