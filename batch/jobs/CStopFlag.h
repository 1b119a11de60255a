#pragma once
// A stop asked by a call (the dialog's Abort and close), for a worker pool: Request from any
// thread sets the flag and wakes the pool's poll; the running workers are sent SIGTERM.
#include "CStopSource.h"

#include <atomic>

class CStopFlag : public CStopSource {
public:
    // Makes the wake pipe (close-on-exec); without one the pool still sees the flag at its next
    // wake.
    CStopFlag();
    ~CStopFlag() override;
    CStopFlag(const CStopFlag&) = delete;
    CStopFlag& operator=(const CStopFlag&) = delete;

    // Asks the stop; any thread, any number of times.
    void Request();
    // Forgets the requests, before the next batch. Not while a pool runs on it.
    void Reset();

    int StopRequested() const override;
    int StopCount() const override;
    int WakeFd() const override { return m_wake[0]; }
    void DrainWake() const override;
    void CloseInChild() override;

private:
    std::atomic<int> m_nCount{0};
    int m_wake[2] = {-1, -1};
};
