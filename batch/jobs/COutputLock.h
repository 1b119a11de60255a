#pragma once
// The output folder of a run, opened once as the run begins and locked with flock: shared by a
// run that only writes (shards of one batch may write into one folder at once), exclusive for a
// run with --clean, which removes files there that it did not write. --clean removes only
// through this descriptor (CStaleFiles). Workers forked from the run share the lock; it ends
// with the last of them. Used by one thread.
#include <string>

class COutputLock {
public:
    COutputLock() = default;
    ~COutputLock(); // closes the folder: the lock ends
    COutputLock(const COutputLock&) = delete;
    COutputLock& operator=(const COutputLock&) = delete;

    // Opens folder (links followed: the user named it) and locks it, exclusively with
    // bExclusive, without waiting. False with error ("another folinex-export run ...") when
    // another run holds a lock that conflicts, or the folder cannot be opened.
    bool Take(const std::string& folder, bool bExclusive, std::string& error);

    // The folder's descriptor, -1 before Take.
    int Fd() const { return m_fd; }
    // The folder as named to Take.
    const std::string& Folder() const { return m_folder; }

private:
    int m_fd = -1;
    std::string m_folder;
};
