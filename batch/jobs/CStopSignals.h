#pragma once
// SIGINT and SIGTERM as a request to stop cleanly: the handler only records the signal and
// wakes a poll loop through a pipe; the export asks Received() through its abort check.
#include "CStopSource.h"

class CStopSignals : public CStopSource {
public:
    // Installs the handlers (without SA_RESTART, so a blocking call returns EINTR) and the wake
    // pipe; the destructor restores the previous handlers. One object at a time per process;
    // the handlers stay in forked children.
    CStopSignals();
    ~CStopSignals() override;
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // The first signal received since construction (SIGINT or SIGTERM), or 0. Async-signal-safe;
    // any thread, also in a forked child.
    static int Received();
    // How many stop signals came since construction (or Clear). Async-signal-safe.
    static int Count();
    // Forgets the signals received (a worker between documents).
    static void Clear();
    // Read end of the wake pipe: readable once a signal came (non-blocking, close-on-exec).
    int WakeFd() const override { return m_wake[0]; }
    // Empties the wake pipe.
    void DrainWake() const override;
    // Closes the wake pipe in a forked child (its handler then only records the signal).
    void CloseInChild() override;
    int StopRequested() const override { return Received(); }
    int StopCount() const override { return Count(); }

private:
    int m_wake[2] = {-1, -1};
};
