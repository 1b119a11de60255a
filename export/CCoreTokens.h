#pragma once
// The cores a run may use beyond one thread for each of its worker processes, as tokens in a
// pipe that the processes forked after it share: a thread that wants a core takes a token and
// gives it back when its piece of work is done, so that the run never has more busy threads
// than cores, whichever of its processes has work at the moment. The tokens count only threads:
// what the threads compute never depends on how many they got.
class CCoreTokens {
public:
    // count tokens (from 0). Without a pipe (out of descriptors) there are none.
    explicit CCoreTokens(int count);
    ~CCoreTokens();
    CCoreTokens(const CCoreTokens&) = delete;
    CCoreTokens& operator=(const CCoreTokens&) = delete;

    // The tokens made; no more are ever out at once. Thread-safe, as are the calls below.
    int Count() const { return m_nCount; }
    // Takes a token when one is free, waiting at most timeoutMs (0: not at all); true if taken.
    bool Take(int timeoutMs);
    // Gives back a token taken by Take.
    void Give();

    // The cores this process may run on: the processors of its affinity mask, fewer when its
    // control group's CPU quota (cgroup v2 cpu.max) allows less. At least 1.
    static int CoresGiven();

private:
    int m_nCount = 0;
    int m_fds[2] = {-1, -1}; // read end, write end
};
