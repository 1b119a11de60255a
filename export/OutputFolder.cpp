/*
 * Opens a folder by walking down from a base one name at a time, holding a single descriptor that
 * moves with each step. Open clears the previous result and opens the base, then Step replaces the
 * descriptor with that of the next folder. Every failure goes through Fail, which drops the
 * descriptor and keeps the reason, so an object never holds a half-walked path.
 */
#include "OutputFolder.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
const char kForeignLinkText[] = "its sub folder is a link owned by another user";
} // namespace

COutputFolder::~COutputFolder() {
    Close();
}

// The source is left with -1, so only one of the two objects closes the descriptor.
COutputFolder::COutputFolder(COutputFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_nError(other.m_nError), m_failure(other.m_failure),
      m_strReason(std::move(other.m_strReason)) {}

COutputFolder& COutputFolder::operator=(COutputFolder&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_nError = other.m_nError;
        m_failure = other.m_failure;
        m_strReason = std::move(other.m_strReason);
    }
    return *this;
}

void COutputFolder::Close() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

// The error arrives by value, so the close here can't overwrite the errno a caller passes.
// Returning false lets callers fail in one statement.
bool COutputFolder::Fail(int error, FolderFailure failure) {
    Close();
    m_nError = error ? error : EIO;
    m_failure = failure;
    m_strReason =
        failure == FolderFailure::ForeignLink ? kForeignLinkText : std::strerror(m_nError);
    return false;
}

bool COutputFolder::IsWritable() const {
    return m_fd >= 0 && faccessat(m_fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

// With fence "/out/" and root "/out/a/b/page" the prefix is "/out/" and "a/b" is walked below the
// fence. The slash ending the prefix keeps "/outer/page" from matching.
bool COutputFolder::OpenFolderOfRoot(const std::string& root, std::string fence, bool* bFenced) {
    const size_t slash = root.rfind('/');
    while (fence.size() > 1 && fence.back() == '/')
        fence.pop_back();
    const std::string prefix = fence == "/" ? fence : fence + "/";
    const bool bBelow = !fence.empty() && root.compare(0, prefix.size(), prefix) == 0;
    if (bFenced)
        *bFenced = bBelow;
    if (!bBelow)
        return Open(slash == std::string::npos ? "." : slash == 0 ? "/" : root.substr(0, slash));
    // For "/out/page" the last slash is the prefix's own; without this test the subtraction would
    // wrap.
    const std::string relative =
        slash + 1 > prefix.size() ? root.substr(prefix.size(), slash - prefix.size()) : "";
    return Open(fence, relative, false);
}

bool COutputFolder::Open(const std::string& base, const std::string& relative, bool bCreate) {
    Close();
    m_nError = 0;
    m_failure = FolderFailure::None;
    m_strReason.clear();
    m_fd = open(base.empty() ? "." : base.c_str(), kFolderFlags);
    if (m_fd < 0)
        return Fail(errno);
    size_t start = 0;
    // An empty name, as from "a//b" or a trailing slash, is skipped; start ends up past the size
    // after the last name.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        // Going up would leave the base.
        if (name == "..")
            return Fail(EINVAL);
        if (!Step(name, bCreate))
            return false;
    }
    return true;
}

// Moves the descriptor one level down, to name in the open folder.
bool COutputFolder::Step(const std::string& name, bool bCreate) {
    int next = openat(m_fd, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (next < 0 && errno == ENOENT && bCreate) {
        // EEXIST means someone else made the name first; the second openat then judges it like any
        // existing entry.
        if (mkdirat(m_fd, name.c_str(), 0777) != 0 && errno != EEXIST)
            return Fail(errno);
        next = openat(m_fd, name.c_str(), kFolderFlags | O_NOFOLLOW);
    }
    if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        const int error = errno;
        // A link: followed only when it is the user's own. Its text is read between two looks
        // at the same link, so a link swapped in meanwhile is noticed, never followed.
        struct stat before;
        if (fstatat(m_fd, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0)
            return Fail(errno);
        // Not a link, so something other than a folder has the name; ELOOP would misdescribe it.
        if (!S_ISLNK(before.st_mode))
            return Fail(error == ELOOP ? ENOTDIR : error);
        if (before.st_uid != geteuid())
            return Fail(ELOOP, FolderFailure::ForeignLink);
        char target[PATH_MAX];
        const ssize_t length = readlinkat(m_fd, name.c_str(), target, sizeof target - 1);
        if (length < 0)
            return Fail(errno);
        target[length] = '\0';
        struct stat after;
        if (fstatat(m_fd, name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0)
            return Fail(errno);
        if (after.st_ino != before.st_ino || after.st_dev != before.st_dev ||
            after.st_uid != before.st_uid || !S_ISLNK(after.st_mode))
            return Fail(ELOOP, FolderFailure::ForeignLink);
        // A relative target resolves from the folder that holds the link, which m_fd still refers
        // to.
        next = openat(m_fd, target, kFolderFlags);
    }
    if (next < 0)
        return Fail(errno);
    // The parent is closed only now because every lookup above is relative to it.
    close(m_fd);
    m_fd = next;
    return true;
}
