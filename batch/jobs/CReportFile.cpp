/*
 * Writes a report so that its final name appears only once the content is complete. Text put into
 * the stream gathers in CBuffer; a flush passes it to Write, which gives the temporary its partial
 * name before the first byte goes out. Finish flushes, syncs and renames, in that order. The first
 * error is kept in m_error, stops later writes and surfaces in Finish. OpenEarlierReports is the
 * reading side, picking up both names.
 */
#include "CReportFile.h"

#include "CResumeReport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's file mode creation mask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t CurrentUmask() {
    FILE* status = std::fopen("/proc/self/status", "re");
    unsigned mask = 022;
    if (status) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
    }
    return static_cast<mode_t>(mask);
}

} // namespace

CReportFile::CReportFile() : m_buffer(*this), m_stream(&m_buffer) {}

CReportFile::~CReportFile() {
    if (m_fd >= 0)
        close(m_fd);
    // Once begun, the file has either its final name or the partial name a later run reads, so it
    // is left alone.
    if (!m_temporary.empty() && !m_bBegun)
        unlink(m_temporary.c_str());
}

std::string CReportFile::PartialPath(const std::string& path) {
    return path + ".part";
}

bool CReportFile::Open(const std::string& path, std::string& error) {
    m_path = path;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        error = "not a file name";
        return false;
    }
    // In the same folder, so that the later renames stay within one file system: "out/r.jsonl"
    // gives "out/.r.jsonl.XXXXXX", the X's filled in by mkostemp.
    std::string temporary = folder + "." + name + ".XXXXXX";
    m_fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (m_fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    m_temporary = temporary;
    return true;
}

void CReportFile::Write(const std::string& bytes) {
    if (m_error != 0 || m_fd < 0 || bytes.empty())
        return;
    if (!m_bBegun) {
        // From the first line on, a run cut short leaves its report under a name --resume finds;
        // the permissions a new file gets (umask) are those of a report made with ">".
        const mode_t mask = CurrentUmask();
        const std::string partial = PartialPath(m_path);
        // mkostemp made the file with mode 0600. With a mask of 022, 0666 & ~022 gives 0644. If
        // either call fails, m_bBegun stays false and the destructor removes the temporary.
        if (fchmod(m_fd, 0666 & ~mask) != 0 || rename(m_temporary.c_str(), partial.c_str()) != 0) {
            m_error = errno;
            return;
        }
        m_temporary = partial;
        m_bBegun = true;
    }
    size_t done = 0;
    // write may take fewer bytes than asked, so the rest is offered again from where it stopped.
    while (done < bytes.size()) {
        const ssize_t put = write(m_fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            m_error = errno;
            return;
        }
        done += static_cast<size_t>(put);
    }
}

int CReportFile::Finish(int status, std::ostream& err) {
    m_stream.flush();
    if (!m_bBegun && m_error == 0)
        return status;
    // Synced before the rename, so that after a system crash the final name does not stand for
    // data that never reached the disk.
    if (m_error == 0 && fdatasync(m_fd) != 0)
        m_error = errno;
    if (close(m_fd) != 0 && m_error == 0)
        m_error = errno;
    // Cleared even when close failed, so the destructor does not close the number a second time.
    m_fd = -1;
    if (m_error == 0 && rename(m_temporary.c_str(), m_path.c_str()) != 0)
        m_error = errno;
    if (m_error == 0)
        return status;
    err << "folinex-export: cannot write the report " << m_path << ": " << std::strerror(m_error)
        << (m_bBegun ? " (what was written is in " + m_temporary + ")" : "") << "\n"
        << std::flush;
    return status == 0 ? 1 : status;
}

// No put area is ever set, so each single character put into the stream arrives here.
CReportFile::CBuffer::int_type CReportFile::CBuffer::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        m_pending += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
}

std::streamsize CReportFile::CBuffer::xsputn(const char* text, std::streamsize count) {
    m_pending.append(text, static_cast<size_t>(count));
    return count;
}

int CReportFile::CBuffer::sync() {
    m_owner.Write(m_pending);
    // Dropped even when the write failed: the bytes are not tried again and do not pile up in
    // memory.
    m_pending.clear();
    return 0;
}

bool OpenEarlierReports(CResumeReport& resume, const std::string& path, bool bOwnReport,
                        bool& bOpened, std::string& error) {
    bOpened = false;
    struct stat st;
    const std::string partial = CReportFile::PartialPath(path);
    const bool bPartial = lstat(partial.c_str(), &st) == 0;
    // With neither file there and no own report, Open is called just to fail and supply the
    // system's reason.
    if (access(path.c_str(), F_OK) == 0 || (!bPartial && !bOwnReport)) {
        if (!resume.Open(path, error))
            return false;
        bOpened = true;
    }
    if (bPartial) {
        if (!resume.Open(partial, error)) {
            error = partial + ": " + error;
            return false;
        }
        bOpened = true;
    }
    return true;
}
