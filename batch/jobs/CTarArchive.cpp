/*
 * Builds a tar from files first written to a staging folder. Open makes the folder and the
 * libarchive writer, Add streams files in and unlinks them, Close finishes the stream, and the
 * destructor removes whatever is still staged. A failed Add sets m_bBroken, after which Add
 * refuses more files and Close reports failure.
 */
#include "CTarArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Removes folder and what is left below it (empty folders, files no document reported).
void RemoveTree(const std::string& folder) {
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "/" + name;
            struct stat st;
            // lstat does not follow links, so a symbolic link to a folder is unlinked itself and
            // its target is left alone.
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(path);
            else
                unlink(path.c_str());
        }
        closedir(dir);
    }
    rmdir(folder.c_str());
}

std::string ArchiveError(struct archive* a) {
    const int error = archive_errno(a);
    // Only a positive value is a system error number that strerror can name; otherwise
    // libarchive's own message is used, which may be null.
    if (error > 0)
        return std::strerror(error);
    const char* text = archive_error_string(a);
    return text ? text : "the archive cannot be written";
}

} // namespace

CTarArchive::~CTarArchive() {
    if (m_pArchive)
        archive_write_free(m_pArchive);
    if (!m_staging.empty())
        RemoveTree(m_staging);
}

bool CTarArchive::Open(const std::string& path, std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the XXXXXX in place, so the string must be
    // writable.
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/folinex-tar-XXXXXX";
    if (!mkdtemp(&folder[0])) {
        error = "cannot make its staging folder: " + std::string(std::strerror(errno));
        return false;
    }
    // Stored before the steps that can still fail, so that the destructor removes the folder
    // whichever of them does.
    m_staging = folder;
    m_pArchive = archive_write_new();
    // POSIX tar, with extended headers only for what ustar cannot hold (long or non-ASCII names);
    // unblocked, so that every entry reaches the file (or fails) before its document is reported.
    if (!m_pArchive || archive_write_set_format_pax_restricted(m_pArchive) != ARCHIVE_OK ||
        archive_write_set_bytes_per_block(m_pArchive, 0) != ARCHIVE_OK) {
        error = m_pArchive ? ArchiveError(m_pArchive) : "libarchive cannot start";
        return false;
    }
    int fd = 1;
    if (path != "-") {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
    }
    if (archive_write_open_fd(m_pArchive, fd) != ARCHIVE_OK) {
        error = ArchiveError(m_pArchive);
        return false;
    }
    return true;
}

bool CTarArchive::Add(const std::vector<std::string>& files, std::string& error) {
    if (m_bBroken || !m_pArchive) {
        error = "the archive is broken";
        return false;
    }
    std::vector<char> buffer(1 << 16);
    for (const std::string& file : files) {
        // O_NOFOLLOW refuses a link as the last path component, and fstat on the open descriptor
        // describes the very file that is read.
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error = "cannot read " + Shown(file) + ": " + std::strerror(fd < 0 ? errno : EINVAL);
            if (fd >= 0)
                close(fd);
            m_bBroken = true;
            return false;
        }
        archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, Shown(file).c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, st.st_size);
        bool bWritten = archive_write_header(m_pArchive, entry) == ARCHIVE_OK;
        archive_entry_free(entry);
        // The header has already declared this size. With full reads, a 150000-byte file goes out
        // as 65536, 65536 and 18928 bytes.
        int64_t left = st.st_size;
        while (bWritten && left > 0) {
            const ssize_t got = read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break; // the file shrank: libarchive pads the entry to its declared size
            bWritten =
                archive_write_data(m_pArchive, buffer.data(), static_cast<size_t>(got)) == got;
            left -= got;
        }
        close(fd);
        if (!bWritten || archive_write_finish_entry(m_pArchive) != ARCHIVE_OK) {
            error = ArchiveError(m_pArchive);
            m_bBroken = true;
            return false;
        }
        // Removed only once its entry is finished; a file that failed stays in the staging folder
        // until the destructor runs.
        unlink(file.c_str());
    }
    return true;
}

bool CTarArchive::Close(std::string& error) {
    if (!m_pArchive)
        return true;
    // A broken archive is not closed here, and error is left as it was, because Add already gave
    // the reason.
    const bool bClosed = !m_bBroken && archive_write_close(m_pArchive) == ARCHIVE_OK;
    if (!bClosed && !m_bBroken)
        error = ArchiveError(m_pArchive);
    // Freed after ArchiveError has read from it; the null pointer makes a second Close return true
    // and stops the destructor freeing it again.
    archive_write_free(m_pArchive);
    m_pArchive = nullptr;
    return bClosed;
}

std::string CTarArchive::Shown(const std::string& path) const {
    // The slash keeps a sibling folder from matching: with staging /tmp/s, /tmp/s/a/b.png becomes
    // a/b.png, while /tmp/s2/b.png stays whole.
    const std::string prefix = m_staging + "/";
    if (!m_staging.empty() && path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}
