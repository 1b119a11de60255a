#pragma once
// --tar: the run's files made in a private staging folder and moved, document by document in
// report order, into one tar stream written by libarchive; the names in the archive and in the
// reports are the files' paths below the staging folder, as a folder run's are below its output
// folder. The entries carry no time, owner or group, so the bytes depend only on the files.
// Used by the coordinating thread only.
#include <string>
#include <vector>

struct archive;

class CTarArchive {
public:
    CTarArchive() = default;
    ~CTarArchive();
    CTarArchive(const CTarArchive&) = delete;
    CTarArchive& operator=(const CTarArchive&) = delete;

    // Creates the staging folder and opens path for the archive ("-": standard output; else the
    // file is created or replaced). False with the reason in error (nothing is left behind).
    bool Open(const std::string& path, std::string& error);
    // The staging folder, without a trailing '/'.
    const std::string& Staging() const { return m_staging; }
    // Appends files (paths below Staging()), in order, each removed once in the archive. False
    // with the system's reason in error once the archive cannot take more (a full disk, a reader
    // gone): the archive is then broken and takes nothing more.
    bool Add(const std::vector<std::string>& files, std::string& error);
    // Ends the archive (its closing blocks). False with the reason in error.
    bool Close(std::string& error);
    // path as named in the archive: below the staging folder, without it; else unchanged.
    std::string Shown(const std::string& path) const;

private:
    std::string m_staging;
    struct archive* m_pArchive = nullptr;
    bool m_bBroken = false;
};
