#include "ImageFile.h"

#include "CFileKeeper.h"
#include "CFileSink.h"
#include "ExportOutcome.h"
#include "FolderNames.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t kBufferBytes = 256 * 1024;
constexpr size_t kFirstBufferBytes = 4 * 1024;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The longest names: ROOT "-" NNN (an int: 10 digits) ".ext", and hidden "." NAME "." PID (at
// most 7 digits on Linux) "-" ID (the writer's address in hex: 16 digits) ".tmp".
static_assert(1 + ImageFile::kMaxRootNameBytes + 1 + 10 + 4 + 1 + 7 + 1 + 2 * sizeof(uintptr_t) +
                      4 ==
                  NAME_MAX,
              "every name of a root must fit the file system's limit");
static_assert(std::numeric_limits<int>::digits10 < 10, "image numbers have at most 10 digits");
static_assert(std::numeric_limits<size_t>::digits10 < 20 && std::numeric_limits<int>::digits10 < 10,
              "a share root's document and share numbers fit the room ShareRootName leaves");

// A hidden name beside path, unique among the files being written: named after the process and
// the ImageFile writing it, which holds one such name at a time; never longer than NAME_MAX for
// a root name of kMaxRootNameBytes.
std::string TempNameFor(const std::string& path, const ImageFile* owner) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char id[32];
    std::snprintf(id, sizeof id, "%jx", static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(owner)));
    return folder + "." + name + "." + std::to_string(getpid()) + "-" + id + ".tmp";
}
} // namespace

bool ImageFile::IsImageFileOf(const std::string& name, const std::string& rootName) {
    if (name.size() <= rootName.size() + 1 || name.compare(0, rootName.size(), rootName) != 0 ||
        name[rootName.size()] != '-')
        return false;
    const size_t digits = rootName.size() + 1;
    const size_t dot = name.find('.', digits);
    if (dot == std::string::npos || dot - digits < 3 ||
        name.find_first_not_of("0123456789", digits) != dot)
        return false;
    const std::string extension = name.substr(dot + 1);
    for (int k = 0; k < kImageKinds; ++k) {
        if (extension == ImageKindExtension(static_cast<ImageKind>(k)))
            return true;
    }
    return false;
}

bool ImageFile::IsTemporaryOf(const std::string& name, const std::string& rootName) {
    static const std::string kEnd = ".tmp";
    if (name.size() < 1 + kEnd.size() || name[0] != '.' ||
        name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
        return false;
    // Back over "PID-ID" (decimal, then hex) to the dot that ends the image file's name.
    size_t at = name.size() - kEnd.size();
    for (const char separator : {'-', '.'}) {
        const size_t end = at;
        const char* digits = separator == '-' ? "0123456789abcdef" : "0123456789";
        while (at > 1 && name[at - 1] != '\0' && std::strchr(digits, name[at - 1]) != nullptr)
            --at;
        if (at == end || at < 2 || name[at - 1] != separator)
            return false;
        --at;
    }
    return IsImageFileOf(name.substr(1, at - 1), rootName);
}

std::string ImageFile::ShareRootName(const std::string& rootName, long coordinator, size_t doc,
                                     int share) {
    return "." + rootName.substr(0, kMaxShareRootBytes) + "-share-" + std::to_string(coordinator) +
           "-" + std::to_string(doc) + "-" + std::to_string(share);
}

bool ImageFile::IsShareFileOf(const std::string& name, const std::string& rootName,
                              long* coordinator) {
    const std::string start = "." + rootName.substr(0, kMaxShareRootBytes) + "-share-";
    if (name.compare(0, start.size(), start) != 0)
        return false;
    // PID "-" DOC "-" SHARE, each one or more digits, then the image file's "-NNN.ext".
    size_t at = start.size();
    long pid = 0;
    for (int part = 0; part < 3; ++part) {
        const size_t end = name.find_first_not_of("0123456789", at);
        if (end == std::string::npos || end == at || name[end] != '-')
            return false;
        if (part == 0) {
            if (end - at > 7)
                return false;
            pid = std::stol(name.substr(at, end - at));
        }
        at = end + 1;
    }
    if (!IsImageFileOf(name.substr(start.size()), name.substr(start.size(), at - 1 - start.size())))
        return false;
    if (coordinator)
        *coordinator = pid;
    return true;
}

int ImageFile::RemoveLeftTemporaries(int folderFd, const std::string& rootName) {
    int removed = 0;
    for (const std::string& name : FolderNames(folderFd)) {
        struct stat st;
        long coordinator = 0;
        const bool bLeft =
            IsTemporaryOf(name, rootName) ||
            (IsShareFileOf(name, rootName, &coordinator) && coordinator > 0 &&
             kill(static_cast<pid_t>(coordinator), 0) != 0 && errno == ESRCH);
        if (bLeft && fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && unlinkat(folderFd, name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}

ImageFile::~ImageFile() {
    Discard();
}

FileResult ImageFile::Fail(FileFailure failure, int error) {
    if (m_status) {
        if (error == 0)
            error = EIO;
        if (error == ENOSPC || error == EDQUOT || error == EFBIG)
            failure = FileFailure::OutputFull;
        m_status = {failure, error};
    }
    return m_status;
}

FileResult ImageFile::Open(const std::string& path, int folderFd, CFileSink* sink,
                           CFileKeeper* keeper) {
    Discard();
    m_nFolder = folderFd >= 0 ? folderFd : AT_FDCWD;
    m_strPath = path;
    m_pSink = sink;
    m_pKeeper = keeper;
    m_status = {};
    m_nSize = 0;
    m_nWrittenOut = 0;
    // The final name would replace an existing file; one that may not be written stays as the
    // direct open for writing would leave it, refused.
    struct stat st;
    m_bAbsent = false;
    if (fstatat(m_nFolder, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        m_bAbsent = errno == ENOENT;
    } else {
        if (S_ISDIR(st.st_mode))
            return Fail(FileFailure::CannotCreate, EISDIR);
        if (!S_ISLNK(st.st_mode) && faccessat(m_nFolder, path.c_str(), W_OK, 0) != 0)
            return Fail(FileFailure::CannotCreate, errno);
    }
    m_fd = openat(m_nFolder, FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        const int error = errno;
        // File systems without unnamed files: a hidden temporary name, renamed at the end.
        if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
            return Fail(FileFailure::CannotCreate, error);
        m_strTempPath = TempNameFor(path, this);
        m_fd =
            openat(m_nFolder, m_strTempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            m_strTempPath.clear();
            return Fail(FileFailure::CannotCreate, errno);
        }
    }
    return {};
}

FileResult ImageFile::WriteOut(const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t done =
            m_pSink ? m_pSink->Write(m_fd, data, size, m_nWrittenOut) : write(m_fd, data, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return Fail(FileFailure::CannotWrite, errno);
        }
        data += done;
        size -= static_cast<size_t>(done);
        m_nWrittenOut += done;
    }
    return {};
}

FileResult ImageFile::Write(const void* data, size_t size) {
    if (m_fd < 0 || !m_status)
        return Fail(FileFailure::CannotWrite, EBADF);
    m_nSize += static_cast<int64_t>(size);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (m_buffer.size() + size <= kBufferBytes) {
        // The buffer grows with the file up to its full size: a small image's file allocates
        // little (a large block per image made the allocator grow and trim the heap each time).
        if (m_buffer.size() + size > m_buffer.capacity())
            m_buffer.reserve(std::min(
                kBufferBytes,
                std::max({m_buffer.size() + size, m_buffer.capacity() * 2, kFirstBufferBytes})));
        m_buffer.insert(m_buffer.end(), bytes, bytes + size);
        return {};
    }
    if (FileResult flushed = Flush(); !flushed)
        return flushed;
    if (size >= kBufferBytes)
        return WriteOut(bytes, size);
    m_buffer.assign(bytes, bytes + size);
    return {};
}

FileResult ImageFile::Flush() {
    if (m_fd < 0 || !m_status)
        return Fail(FileFailure::CannotWrite, EBADF);
    const FileResult written = WriteOut(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return written;
}

FileResult ImageFile::Commit() {
    if (FileResult flushed = Flush(); !flushed) {
        Discard();
        return flushed;
    }
    // Kept unnamed: the keeper names it (or drops it) later.
    if (m_strTempPath.empty() && m_pKeeper && m_nFolder >= 0 &&
        m_pKeeper->Keep(m_fd, m_nFolder, m_strPath)) {
        m_fd = -1;
        return {};
    }
    bool bOk = true;
    if (m_strTempPath.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        // A name that was free at Open is linked at once: the file appears complete, and one
        // directory change is saved. Linking cannot replace a file, so a name taken meanwhile,
        // or one to replace, is reached through a hidden name and a rename.
        if (m_bAbsent &&
            linkat(AT_FDCWD, self.c_str(), m_nFolder, m_strPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            const int closed = close(m_fd);
            m_fd = -1;
            if (closed == 0)
                return {};
            // The data may not have reached the disk: the name must not stay.
            const int error = errno;
            unlinkat(m_nFolder, m_strPath.c_str(), 0);
            Fail(FileFailure::CannotWrite, error);
            Discard();
            return m_status;
        }
        const std::string temp = TempNameFor(m_strPath, this);
        if (linkat(AT_FDCWD, self.c_str(), m_nFolder, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            bOk = static_cast<bool>(Fail(FileFailure::CannotName, errno));
        } else {
            m_strTempPath = temp;
        }
    }
    if (bOk) {
        const int closed = close(m_fd);
        m_fd = -1;
        if (closed != 0)
            bOk = static_cast<bool>(Fail(FileFailure::CannotWrite, errno));
    }
    if (bOk && renameat(m_nFolder, m_strTempPath.c_str(), m_nFolder, m_strPath.c_str()) != 0)
        bOk = static_cast<bool>(Fail(FileFailure::CannotName, errno));
    if (bOk) {
        m_strTempPath.clear();
        return {};
    }
    Discard();
    return m_status;
}

void ImageFile::Discard() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_strTempPath.empty()) {
        unlinkat(m_nFolder, m_strTempPath.c_str(), 0);
        m_strTempPath.clear();
    }
    m_buffer.clear();
}
