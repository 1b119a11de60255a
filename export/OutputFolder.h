#pragma once
// A folder that image files are created in, held open as a directory descriptor so that every
// file of a document lands in the folder looked up once, whatever is renamed or linked in at its
// path meanwhile. Used by one thread; move-only.
#include "FolderFailure.h"

#include <string>

class COutputFolder {
public:
    COutputFolder() = default;
    ~COutputFolder(); // closes the descriptor
    COutputFolder(COutputFolder&& other) noexcept;
    COutputFolder& operator=(COutputFolder&& other) noexcept;
    COutputFolder(const COutputFolder&) = delete;
    COutputFolder& operator=(const COutputFolder&) = delete;

    // Opens base as named (links followed: the user chose it), then each '/'-separated level of
    // relative below it, one at a time. A level that is a symbolic link is followed only when the
    // process's effective user owns it; another user's link is refused (Failure() ForeignLink).
    // With bCreate, missing levels are created (in the folder opened, never through a path).
    // Empty or "." levels are skipped; ".." is refused. False with Failure(), Reason() and Error()
    // set.
    bool Open(const std::string& base, const std::string& relative, bool bCreate);
    // Opens folder as named, links followed. False with Failure(), Reason() and Error() set.
    bool Open(const std::string& folder) { return Open(folder, "", false); }
    // Opens the folder of root (a path whose last name is its files' root): level by level below
    // fence, as Open(fence, relative, false), when root lies below a non-empty fence; else as
    // named. bFenced (may be null) tells which way. False as Open.
    bool OpenFolderOfRoot(const std::string& root, std::string fence, bool* bFenced = nullptr);

    // The descriptor (for the *at calls), -1 when not open.
    int Fd() const { return m_fd; }
    // Whether the effective user may create files in the open folder (write and search).
    bool IsWritable() const;
    // Why Open failed: ForeignLink or System; None when open.
    FolderFailure Failure() const { return m_failure; }
    // Its text: the link's reason or the system's ("Permission denied"); empty when open.
    const std::string& Reason() const { return m_strReason; }
    // errno of the failure (ELOOP for a foreign link), 0 when open.
    int Error() const { return m_nError; }
    void Close();

private:
    // Closes the folder; a foreign link with its reason, or the system's error with its text.
    bool Fail(int error, FolderFailure failure = FolderFailure::System);
    bool Step(const std::string& name, bool bCreate);

    int m_fd = -1;
    int m_nError = 0;
    FolderFailure m_failure = FolderFailure::None;
    std::string m_strReason;
};
